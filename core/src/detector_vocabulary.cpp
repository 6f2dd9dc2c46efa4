// The built-in vocabularies of the lexicon: particles, endings, counters, chat and developer words.
#include "detector_vocabulary.h"

namespace gareum::detector::vocabulary {
namespace {

// Particles, in order: the order decides between equal key sequences and orders the derived forms.
constexpr std::string_view kParticles[] = {
    "으로부터", "으로", "에서는", "에서", "에게", "에도", "의", "를", "을", "은",
    "는",       "이",   "가",     "와",   "과",   "로",   "에", "만", "도", "보다",
};

// Nouns combined with the particles.
constexpr std::string_view kParticleNouns[] = {
    "회의",   "작업",   "일정",   "결과",     "보고",   "자료",     "문서", "코드",   "메일",   "전화",
    "방법",   "개발",   "입력",   "출력",     "기능",   "설정",     "제품", "고객",   "회사",   "업무",
    "내용",   "제목",   "안건",   "회의록",   "정리",   "분석",     "연구", "조사",   "기획",   "계획",
    "목표",   "범위",   "위험",   "이슈",     "비용",   "품질",     "성능", "용량",   "위치",   "경로",
    "검색",   "선택",   "변환",   "오류",     "문제",   "해결",     "원인", "테스트", "검증",   "기술",
    "모델",   "교육",   "시스템", "프로젝트", "데이터", "전략",     "원가", "렌즈",   "수준",   "판가",
    "요구",   "중점",   "항목",   "관리",     "도구",   "적용",     "설계", "공정",   "수율",   "불량",
    "실험",   "소재",   "기구",   "과제",     "측정",   "방안",     "수립", "금형",   "높이",   "치수",
    "부품",   "구동",   "현상",   "파악",     "가설",   "확보",     "개선", "핵심",   "지능화", "자동화",
    "최적화", "신뢰성", "구동력", "요구사항", "산출물", "알고리즘",
};

// Verbal nouns combined with the 하다-endings.
constexpr std::string_view kVerbalNouns[] = {
    "개발", "수정", "검토", "요청", "진행", "완료", "준비", "공유", "저장", "삭제",   "추가",   "변경",
    "설정", "실행", "중지", "시작", "종료", "설치", "제거", "입력", "출력", "변환",   "해결",   "검증",
    "정리", "분석", "연구", "조사", "기획", "계획", "검색", "선택", "복사", "개선",   "관리",   "적용",
    "실험", "측정", "수립", "협의", "확보", "파악", "분류", "설계", "확인", "자동화", "최적화",
};

// 하다-endings.
constexpr std::string_view kHadaEndings[] = {
    "하다",   "하는", "하고", "하면",       "하며", "합니다", "했습니다", "해주세요", "해줘",   "해요",
    "했어요", "해도", "하지", "하겠습니다", "했고", "했다",   "하였다",   "합니다만", "하도록", "하기",
};

// Endings and copula forms, after the particles.
constexpr std::string_view kEndings[] = {
    "입니다", "이에요", "예요",   "였어요", "이었어요", "이다", "였다",   "이었다", "이고",   "인데",
    "까지",   "부터",   "하고",   "한테",   "마다",     "이랑", "랑",     "로도",   "에는",   "에만",
    "와의",   "과의",   "로는",   "이나",   "나",       "라고", "이라고", "라는",   "이라는", "이라",
    "에서도", "으로는", "으로도", "이며",   "이면",     "이란", "란",     "별",     "별로",   "용",
    "용으로", "들",     "들을",   "들이",   "들의",     "등",   "등을",   "등의",   "한",     "할",
    "해",     "해서",   "했다",   "했던",   "하게",     "해야", "된",     "되는",   "되면",   "됩니다",
    "돼요",   "되지",   "만의",   "뿐",     "만으로",   "뿐만", "까지는", "부터는",
};

// Particles and copula forms of two or more syllables, after the particles.
constexpr std::string_view kLongParticleForms[] = {
    "처럼",   "에는",   "에만",   "에서도", "에서만", "에서의", "까지", "까지는", "까지만",
    "까지도", "부터",   "부터는", "으로는", "으로도", "으로만", "로는", "로도",   "로만",
    "로부터", "에게는", "에게도", "한테",   "한테는", "와의",   "과의", "와는",   "과는",
    "보다는", "보다도", "만의",   "만으로", "이나",   "이라고", "라고", "이라는", "라는",
    "입니다", "이에요", "예요",   "인데",   "이고",   "이며",   "이면", "마다",   "이랑",
};

// Counters after a number.
constexpr std::string_view kCounters[] = {
    "개",   "건",   "일",   "분",   "년",   "조",   "개월", "회",   "차수",   "월",     "차",     "단계",
    "주",   "번",   "줄",   "종",   "원",   "억",   "점",   "명",   "호",     "층",     "시간",   "자",
    "팀",   "인",   "쪽",   "실",   "행",   "박",   "장",   "시",   "대",     "가지",   "위",     "배",
    "초",   "만",   "천",   "백",   "세",   "살",   "권",   "편",   "곳",     "부",     "기",     "강",
    "교시", "학기", "분기", "주차", "주년", "년도", "번째", "회차", "일차",   "기수",   "퍼센트", "프로",
    "마리", "잔",   "병",   "쌍",   "칸",   "문항", "항목", "문장", "단어",   "글자",   "군데",   "개국",
    "개사", "학년", "개소", "석",   "마일", "킬로", "미터", "시즌", "라운드", "페이지", "장씩",
};

// Counters that only the extended set adds.
constexpr std::string_view kFurtherCounters[] = {
    "촌", "심", "류", "채", "리",   "매",   "중",   "령",   "막",   "구",   "굴",   "엔",   "나노",
    "승", "패", "무", "골", "표",   "평",   "근",   "척",   "벌",   "통",   "판",   "동",   "등",
    "급", "단", "품", "량", "가구", "세대", "인분", "그루", "송이", "켤레", "박스", "세트", "조각",
};

// Words that follow a counter.
constexpr std::string_view kCounterSuffixes[] = {
    "간",   "째",   "씩", "쯤",   "짜리", "후", "전",   "동안", "이상", "이하", "미만", "정도",
    "내외", "가량", "여", "남짓", "말",   "초", "중순", "내",   "만에", "당",   "러",
};

// Nouns that follow a single Latin letter.
constexpr std::string_view kLetterNouns[] = {
    "안", "축", "사", "조", "급", "형", "열", "행", "팀", "반", "씩", "인", "점", "동", "존",
};

// Short Korean words whose reading depends on context.
constexpr std::string_view kContextKorean[] = {
    "및", "두", "내", "네", "해", "새", "좀", "곧", "왜", "또", "못", "그", "나", "해요",
};

// Jamo chat abbreviations.
constexpr std::string_view kChat[] = {
    "ㅇㅋ", "ㅊㅋ", "ㅅㄱ", "ㄱㅅ", "ㅈㅅ", "ㅎㅇ", "ㅂㅇ", "ㄹㅇ", "ㅇㅈ",
};

// Developer tools and abbreviations kept as typed.
constexpr std::string_view kDeveloperTerms[] = {
    "gh",   "pr",    "mcp",    "rag",    "llm",     "gpt",       "cli",       "tui",  "ci",
    "cd",   "qa",    "ocr",    "npx",    "pnpm",    "bun",       "deno",      "uv",   "ssh",
    "scp",  "rsync", "curl",   "wget",   "grep",    "sed",       "awk",       "jq",   "yq",
    "fd",   "rg",    "fzf",    "tmux",   "zsh",     "sh",        "ls",        "cp",   "mv",
    "dd",   "tr",    "gcc",    "cmake",  "chmod",   "chown",     "sudo",      "grpc", "lsp",
    "lgtm", "sha1",  "sha256", "sha512", "sha1sum", "sha256sum", "sha512sum", "md5",  "md5sum",
    "utf8", "utf16", "base64", "k8s",    "oauth2",  "db",        "dna",       "xls",  "cmd",
};

// File extensions, abbreviations and units.
constexpr std::string_view kTailHeads[] = {
    "md",  "txt", "py",  "rs",    "js",  "ts",   "tsx",   "jsx",  "json", "yaml",  "yml", "toml", "html",
    "htm", "css", "csv", "tsv",   "pdf", "docx", "xlsx",  "pptx", "hwp",  "hwpx",  "png", "jpg",  "jpeg",
    "gif", "svg", "zip", "gz",    "log", "cs",   "swift", "sql",  "xml",  "ipynb", "mp3", "mp4",  "wav",
    "dmg", "exe", "msi", "plist", "env", "ini",  "sh",    "ps1",  "bat",  "db",    "app", "ai",   "ui",
    "ux",  "api", "os",  "pc",    "pm",  "po",   "pl",    "vm",   "id",   "url",   "ok",  "px",   "ms",
    "kb",  "mb",  "gb",  "tb",    "fps", "dpi",  "pt",    "kg",   "km",   "cm",    "mm",  "hz",
};

// Technical words added to the tail heads.
constexpr std::string_view kTechnicalWords[] = {
    "dns",    "usb",      "alt",    "ctrl",   "esc",    "wifi",     "jira",      "xcode",  "macos",
    "macosx", "dotfiles", "github", "gitlab", "vscode", "onedrive", "wordpress", "logseq",
};

// English inflection suffixes, in order.
constexpr std::string_view kEnglishSuffixes[] = {
    "s", "es", "ed", "ing", "ly",
};

// Core Korean words in order (a repeat is kept once).
constexpr std::string_view kCoreKorean[] = {
    "안녕",       "회의",       "오늘",         "내일",         "어제",         "지금",
    "다음",       "이전",       "먼저",         "다시",         "네",           "아니요",
    "확인",       "부탁",       "감사합니다",   "반갑습니다",   "안녕하세요",   "뛰다",
    "좋아요",     "좋아요",     "고마워",       "고맙습니다",   "미안",         "죄송합니다",
    "수고하세요", "잘했어요",   "있어요",       "없어요",       "해주세요",     "해줘",
    "됩니다",     "합니다",     "개발",         "작업",         "일정",         "결과",
    "보고",       "자료",       "문서",         "코드",         "수정",         "검토",
    "요청",       "응답",       "질문",         "답변",         "메일",         "전화",
    "카톡",       "문자",       "연락",         "방법",         "진행",         "완료",
    "준비",       "공유",       "저장",         "삭제",         "추가",         "변경",
    "설정",       "실행",       "중지",         "시작",         "종료",         "설치",
    "제거",       "입력",       "출력",         "자동",         "수동",         "한글",
    "영문",       "영어",       "한국",         "한국어",       "서울",         "부산",
    "대구",       "인천",       "대전",         "광주",         "사람",         "이름",
    "시간",       "날짜",       "오전",         "오후",         "점심",         "저녁",
    "아침",       "주말",       "다음주",       "이번주",       "파일",         "폴더",
    "화면",       "버튼",       "메뉴",         "창",           "상태",         "모드",
    "변환",       "오류",       "문제",         "해결",         "원인",         "테스트",
    "검증",       "기능",       "시스템",       "프로젝트",     "데이터",       "안전",
    "성공",       "실패",       "버전",         "배포",         "사용자",       "관리자",
    "권한",       "계정",       "로그인",       "비밀번호",     "보안",         "정책",
    "제품",       "고객",       "회사",         "업무",         "내용",         "제목",
    "안건",       "회의록",     "정리",         "분석",         "연구",         "조사",
    "리서치",     "디자인",     "기획",         "계획",         "목표",         "범위",
    "위험",       "이슈",       "비용",         "품질",         "성능",         "용량",
    "위치",       "경로",       "검색",         "선택",         "복사",         "붙여넣기",
    "잘못",       "맞습니다",   "맞아요",       "그렇죠",       "그렇습니다",   "괜찮아요",
    "어떻게",     "왜",         "무엇",         "어디",         "언제",         "누구",
    "우리",       "저희",       "저는",         "나는",         "제가",         "우리가",
    "나의",       "이것",       "그것",         "저것",         "여기",         "거기",
    "모든",       "다른",       "같은",         "많은",         "적은",         "새로운",
    "중요한",     "필요한",     "그리고",       "하지만",       "그래서",       "따라서",
    "또는",       "또한",       "아직",         "이미",         "항상",         "자주",
    "가끔",       "정말",       "너무",         "매우",         "모두",         "함께",
    "각각",       "특히",       "바로",         "부탁드립니다", "확인했습니다", "전달드립니다",
    "보내주세요", "알려주세요", "확인해주세요", "검토해주세요", "진행해주세요", "윈도우",
    "맥",         "컴퓨터",     "키보드",       "오토마타",     "입력기",       "트레이",
    "온톨로지",   "기술",       "모델",         "교육",         "일정표",       "회의실",
    "자료실",     "위의",       "우선",         "아래",         "현황",         "하자",
    "이에",       "전략",       "을",           "원가",         "렌즈",         "수준",
    "판가",       "저하",       "으로",         "상기",         "를",           "한",
    "이를",       "대응",       "요망",         "와",           "개선",         "외에",
    "점프",       "필요",       "요구",         "것은",         "안됨",         "커버",
    "중점",       "항목",       "강건",         "관리",         "의한",         "것을",
    "도구",       "적용",       "의",           "보강",         "중국",         "동향",
    "구글",       "세션",       "흐름",         "우유",         "런칭",         "동사",
    "명사",       "하기",       "않기",         "화상",         "반사",         "달성",
    "면적",       "수율",       "불량",         "실험",         "소재",         "기구",
    "단품",       "과제",       "측정",         "방안",         "수립",         "금형",
    "높이",       "치수",       "신규",         "협의",         "한다",         "부품",
    "확보",       "구동",       "현상",         "파악",         "관련",         "통해",
    "유형",       "분류",       "가설",         "이상",         "공정",         "검출",
    "광학",       "왜곡",       "설계",         "조도",         "양산",         "시험",
    "대한",       "점",         "시",           "개",           "명",           "년",
    "월",         "일",         "번",           "장",           "곳",           "수",
    "차",         "건",         "등",           "중",           "후",           "전",
    "및",         "로",         "에",           "은",           "는",           "이",
    "가",         "과",         "의도",         "핵심",         "지능화",       "자동화",
    "최적화",     "신뢰성",     "구동력",       "요구사항",     "산출물",       "워크숍",
    "알고리즘",   "봬요",       "뵈요",         "뵐게요",       "뵙겠습니다",
};
}  // namespace

// Each span here is a view of a constexpr array with static storage: it owns nothing, stays valid
// for the whole run and is ready before any dynamic initialisation. In this table a longer
// particle stands before the shorter ones it begins or ends with, as 에서는 does before 에서, 에 and 는,
// so a scan from the front meets the longer one first.
const std::span<const std::string_view> particles{kParticles};
// The table does not mark which particles suit a noun. That depends on its last sound: 작업 ends in
// a consonant and takes 을, 회의 ends in a vowel and takes 를. Whatever pairs the two lists has to
// make that choice.
const std::span<const std::string_view> particle_nouns{kParticleNouns};
// Separate from particle_nouns although many words are in both. 개발 stands in each, while 수정 is
// only here, so a noun that needs particle forms as well as 하다 forms has to be entered twice. The
// 47 nouns and 20 endings allow 940 pairs.
const std::span<const std::string_view> verbal_nouns{kVerbalNouns};
// Each entry begins with a form of 하다 itself, so it joins a noun without any change at the seam:
// 검토 and 했습니다 give 검토했습니다. No choice by final consonant is needed, unlike with the particles.
const std::span<const std::string_view> hada_endings{kHadaEndings};
// Mixes one-syllable forms such as 들, 용 and 뿐 with longer ones. Variants that depend on the
// preceding sound are separate entries, such as 이라고 after a consonant and 라고 after a vowel, so a
// new form of this kind needs both.
const std::span<const std::string_view> endings{kEndings};
// Overlaps with endings but neither list contains the other: 입니다 is in both, 처럼 only here, 들을 only
// there. A form wanted in both roles must be added to both. One-syllable forms do not belong here,
// since the length is what sets this list apart.
const std::span<const std::string_view> long_particle_forms{kLongParticleForms};
// Several entries begin with another one: 개 also opens 개월, 개국, 개사 and 개소. A lookup that settled
// for the first matching beginning would read 3개월 as 3개 with 월 left over. Number words such as 백,
// 천, 만 and 억 stand here too, so they can follow digits directly.
const std::span<const std::string_view> counters{kCounters};
// Shares no entry with counters. Many of these, such as 등, 중, 동 and 단, are also common words or
// parts of words, so moving one into counters would widen every use of the smaller set. The number
// rule in UsageRules::decide() asks for the extended set.
const std::span<const std::string_view> further_counters{kFurtherCounters};
// These extend a counter and do not replace it: 3개월 and 간 give 3개월간. Some combinations also exist
// as counters of their own, such as 번째, and 초 is in both lists, as a unit of time and as the
// beginning of a period.
const std::span<const std::string_view> counter_suffixes{kCounterSuffixes};
// Covers forms such as A안, X축 and B조. All entries are one syllable long, and several, such as 조, 팀
// and 점, are counters as well, so the character in front, a letter or a digit, tells the two uses
// apart.
const std::span<const std::string_view> letter_nouns{kLetterNouns};
// Includes the four syllables of kContextSyllables in the usage rules, 내, 두, 새 and 그. The two
// tables are kept by hand, so a change to one does not reach the other.
const std::span<const std::string_view> context_korean{kContextKorean};
// Pairs of consonants with no vowel, so none of them can compose to a syllable. Each has at least
// one letter outside the laughter set ㅋㅎㅠㅜ, which is why the chat rule in UsageRules::decide() can
// send any of them back to the typed keys under an English hint.
const std::span<const std::string_view> chat{kChat};
// Entries are lower case. Those with digits, such as sha256 or k8s, cannot be met through the tail
// of UsageRules: sha256 leaves an empty tail, and the head k8 is not a number, so applies()
// refuses both words. They serve only lookups of a whole word.
const std::span<const std::string_view> developer_terms{kDeveloperTerms};
// Shares units such as kb, kg and px with kNumberUnits in the usage rules, but the lists are
// separate: cc, nm and kwh are only there, where they count only after a number. A unit that
// should also hold without a number belongs here.
const std::span<const std::string_view> tail_heads{kTailHeads};
// english_then_particle() lower-cases a prefix before it searches this list, so an entry with a
// capital would not be found. The longest entry, wordpress with 9 letters, sets the bound on the
// prefixes it tries. That bound is worked out once, on first use.
const std::span<const std::string_view> technical_words{kTechnicalWords};
// A word can fit two entries: boxes ends in both s and es, leaving boxe or box. Since s comes
// first, the wrong stem is met before the right one, so a match on the suffix alone does not prove
// the stem.
const std::span<const std::string_view> english_suffixes{kEnglishSuffixes};
// 좋아요 appears twice, so the size of this span is larger than the number of different words. Bare
// particles such as 을, 를 and 으로 are entries of their own, but 만 and 도 are not, so presence in
// particles does not imply presence here. Forms such as 저는 and 것을 are written out because their
// stems are not in particle_nouns.
const std::span<const std::string_view> core_korean{kCoreKorean};

}  // namespace gareum::detector::vocabulary
