// Sentences as a user types them on the 2-set layout, Space and Return included, shared by the
// typing benchmarks.
#pragma once

#include <string>
#include <vector>

namespace gareum::bench {

inline const std::vector<std::string>& typedSentences() {
  static const std::vector<std::string> list = {
      "dhsmf gmlDml wkfyfmf sowlf qhsoe wntpdy ",      // 오늘 회의 자료를 내일 보내 주세요
      "I will send the slides before the meeting.\n",  //
      "dkssudgktpdy tkfkdgkqslek ",                    // 안녕하세요 사랑합니다
      "dhsmf meeting dms 3tl dpdy.\n",                 // 오늘 meeting 은 3시 에요
      "Can you check the build log when you have time? ",
      "rmsid wlqdp dlTdj. sodlf qhkdy!\n",   // 그냥 집에 있어. 내일 봐요!
      "git commit gkrh push gotj qnxkrgo ",  // git commit 하고 push 해서 부탁해
      "Thanks, see you tomorrow ",
  };
  return list;
}

}  // namespace gareum::bench
