// The worker: its frame reader, and the process answering request lines with events.
#include "worker.h"

#include <gtest/gtest.h>

#include <thread>

#include "process.h"

namespace {

using gareum_proofread::worker::Frame;
using gareum_proofread::worker::LineReader;
using gareum_proofread::worker::read_line;
using proofread_test::DictionaryCopy;
using proofread_test::error_line;
using proofread_test::kFixture;
using proofread_test::mask;
using proofread_test::run;
using proofread_test::Session;

// The argument list shared by the tests that start the worker; only the dictionary path varies, so
// a test can point it at the fixture, a private copy or a path that does not exist.
std::vector<std::string> worker_arguments(const std::string& dictionary) {
  return {"--dictionary", dictionary, "--worker", "--memory-mib", "64"};
}

// Builds one newline-terminated request line. id and text are spliced in without JSON escaping, so
// callers pass only characters that can stand as they are inside a JSON string.
std::string request(const std::string& id, const std::string& text = "학꾜") {
  return R"({"request_id":")" + id + R"(","document_id":"d","revision":"1","text":")" + text + "\"}\n";
}

// Reads every line the pipe gives, through a reader whose buffer is smaller than the lines.
std::vector<std::string> lines_of(const std::string& input, std::size_t limit) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // Writing happens on its own thread because a pipe holds a limited amount: an input larger than
  // that would block the write until the loop below reads.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(fds[1], input.data() + done, input.size() - done);
      if (n <= 0)
        break;
      done += static_cast<std::size_t>(n);
    }
    // Closing the write end is what lets the reader see the end of input; otherwise read_line
    // would wait for more bytes after the last one.
    close(fds[1]);
  });
  LineReader reader(fds[0], 4);
  std::vector<std::string> out;
  while (true) {
    Frame frame = read_line(reader, limit);
    if (frame.kind == Frame::Kind::end) {
      out.push_back("<end>");
      break;
    }
    if (frame.kind == Frame::Kind::error) {
      out.push_back("<" + frame.code + ">");
      break;
    }
    out.push_back(frame.bytes);
  }
  // Joined before the read end closes, since writing to a pipe without a reader raises SIGPIPE and
  // would kill the test process.
  writer.join();
  close(fds[0]);
  return out;
}

// The limit counts the newline: "cdefghi\n" is exactly 8 bytes and passes, "abcdefgh\n" is 9 and
// fails. An overlong line without a newline is reported as too large, not incomplete, and an empty
// line is still a frame.
TEST(ProofreadWorker, FramesAreBoundedLines) {
  EXPECT_EQ(lines_of("", 8), (std::vector<std::string>{"<end>"}));
  EXPECT_EQ(lines_of("ab\n\ncdefghi\n", 8), (std::vector<std::string>{"ab\n", "\n", "cdefghi\n", "<end>"}));
  EXPECT_EQ(lines_of("abcdefgh\n", 8), (std::vector<std::string>{"<frame_too_large>"}));
  EXPECT_EQ(lines_of("abcdefghijk", 8), (std::vector<std::string>{"<frame_too_large>"}));
  EXPECT_EQ(lines_of("ab\ncd", 8), (std::vector<std::string>{"ab\n", "<incomplete_frame>"}));
}

// The dictionary path does not exist, so a clean exit with nothing on stderr shows that it is not
// an error until a request arrives.
TEST(ProofreadWorker, ClosedInputEndsWithoutLoading) {
  auto outcome = run(worker_arguments("/nonexistent"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
}

TEST(ProofreadWorker, UnreadableFramesEndTheWorker) {
  std::string padded = request("big");
  // The spaces go between the closing quote of the text and the brace, where JSON ignores them.
  // The 70-byte request gains 65,466 spaces and becomes 65,536 bytes.
  padded.insert(padded.size() - 2, 65535 - padded.size() + 1, ' ');  // 65,535 bytes and the newline
  ASSERT_EQ(padded.size(), 65536u);
  struct Case {
    std::string input;
    const char* code;
  };
  // The third case puts a good request before the bad one, so a frame that fails after an answer
  // also ends the worker. The fourth is one byte longer than the padded line.
  const Case cases[] = {
      {"\n", "invalid_request_json"},
      {"[]\n", "invalid_request_json"},
      {request("a") + "{\"request_id\":\"b\"}\n", "invalid_request_json"},
      {padded.substr(0, padded.size() - 1) + " \n", "frame_too_large"},
      {request("a").substr(0, 10), "incomplete_frame"},
  };
  for (const Case& c : cases) {
    auto outcome = run(worker_arguments(kFixture), c.input);
    EXPECT_EQ(outcome.status, 2) << c.code;
    EXPECT_EQ(outcome.err, error_line(c.code));
  }
  // The counterpart of the frame_too_large case: a line of exactly 65,536 bytes, newline included,
  // is still answered.
  auto full = run(worker_arguments(kFixture), padded);
  EXPECT_EQ(full.status, 0);
  EXPECT_NE(full.out.find("\"event\":\"result\""), std::string::npos);
}

// The first line ends in CR LF and must still parse. The second has a 129-character id, which is
// refused with an error event that echoes it, while the worker goes on to the third and exits with
// 0.
TEST(ProofreadWorker, AnswersEachRequestInOrder) {
  auto outcome =
      run(worker_arguments(kFixture), request("one").insert(request("one").size() - 1, "\r") +
                                          request(std::string(129, 'x')) + request("three", "안녕"));
  EXPECT_EQ(outcome.status, 0);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = outcome.out.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(mask(outcome.out.substr(start, end - start)));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("{\"elapsed_ms\":T,\"event\":\"result\",\"report\":{\"checked_words\":1,"))
      << lines[0];
  EXPECT_TRUE(lines[0].ends_with("},\"request_id\":\"one\",\"schema_version\":1}")) << lines[0];
  EXPECT_EQ(lines[1], "{\"code\":\"invalid_identity\",\"event\":\"error\",\"request_id\":\"" +
                          std::string(129, 'x') + "\",\"schema_version\":1}");
  EXPECT_NE(lines[2].find("\"request_id\":\"three\""), std::string::npos);
}

// One worker process lives through the whole test, so the result for "c" shows that an earlier
// failure to find the files is not remembered.
TEST(ProofreadWorker, DictionaryFailuresAnswerEachRequestUntilFilesAppear) {
  DictionaryCopy copy;
  std::string away = copy.path() + "-away";
  std::filesystem::rename(copy.path(), away);
  Session worker(worker_arguments(copy.path()));
  worker.send(request("a"));
  EXPECT_EQ(
      worker.line(),
      "{\"code\":\"dictionary_file_missing\",\"event\":\"error\",\"request_id\":\"a\",\"schema_version\":1}");
  worker.send(R"({"request_id":"b","document_id":"","revision":"1","text":""})"
              "\n");
  EXPECT_EQ(
      worker.line(),
      "{\"code\":\"dictionary_file_missing\",\"event\":\"error\",\"request_id\":\"b\",\"schema_version\":1}");
  std::filesystem::rename(away, copy.path());
  worker.send(request("c"));
  auto answer = worker.line();
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find("\"event\":\"result\""), std::string::npos);
  // End of input is the worker's normal way out, so it must be closed before waiting for the exit
  // status.
  worker.close_input();
  EXPECT_EQ(worker.wait(), 0);
}

TEST(ProofreadWorker, ClosedOutputEndsWithWriteFailure) {
  auto outcome = run(worker_arguments(kFixture), request("a"), {.unread_stdout = true});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, error_line("stdout_write_failed"));
}

}  // namespace
