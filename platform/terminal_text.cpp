// shift_jis_to_utf8: the table of the console texts' double-byte characters, and UTF-8 made from it.
#include "platform/terminal_text.h"

#include "byte_tools/shift_jis.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace cabinet2mbox::platform {

namespace {
struct character {
  std::uint16_t shift_jis;  // lead byte and trail byte
  std::uint16_t unicode;
};

// Sorted by Shift_JIS code. A test checks each row against Python's cp932
// codec, and that every console text converts without U+FFFD: a new text
// that uses another character needs its row here.
constexpr character characters[] = {
    {0x8141, 0x3001},  // 、
    {0x8142, 0x3002},  // 。
    {0x815b, 0x30fc},  // ー
    {0x8169, 0xff08},  // （
    {0x816a, 0xff09},  // ）
    {0x8175, 0x300c},  // 「
    {0x8176, 0x300d},  // 」
    {0x82a0, 0x3042},  // あ
    {0x82a2, 0x3044},  // い
    {0x82a9, 0x304b},  // か
    {0x82aa, 0x304c},  // が
    {0x82ab, 0x304d},  // き
    {0x82ad, 0x304f},  // く
    {0x82af, 0x3051},  // け
    {0x82b3, 0x3055},  // さ
    {0x82b5, 0x3057},  // し
    {0x82b7, 0x3059},  // す
    {0x82b9, 0x305b},  // せ
    {0x82bd, 0x305f},  // た
    {0x82be, 0x3060},  // だ
    {0x82c1, 0x3063},  // っ
    {0x82c4, 0x3066},  // て
    {0x82c5, 0x3067},  // で
    {0x82c6, 0x3068},  // と
    {0x82c9, 0x306b},  // に
    {0x82cc, 0x306e},  // の
    {0x82cd, 0x306f},  // は
    {0x82d6, 0x3078},  // へ
    {0x82dc, 0x307e},  // ま
    {0x82e7, 0x3089},  // ら
    {0x82e8, 0x308a},  // り
    {0x82e9, 0x308b},  // る
    {0x82ea, 0x308c},  // れ
    {0x82ed, 0x308f},  // わ
    {0x82f0, 0x3092},  // を
    {0x82f1, 0x3093},  // ん
    {0x8340, 0x30a1},  // ァ
    {0x8342, 0x30a3},  // ィ
    {0x8343, 0x30a4},  // イ
    {0x8349, 0x30aa},  // オ
    {0x834a, 0x30ab},  // カ
    {0x834c, 0x30ad},  // キ
    {0x834e, 0x30af},  // ク
    {0x8352, 0x30b3},  // コ
    {0x8354, 0x30b5},  // サ
    {0x8356, 0x30b7},  // シ
    {0x8358, 0x30b9},  // ス
    {0x8362, 0x30c3},  // ッ
    {0x8365, 0x30c6},  // テ
    {0x8366, 0x30c7},  // デ
    {0x8367, 0x30c8},  // ト
    {0x8368, 0x30c9},  // ド
    {0x836c, 0x30cd},  // ネ
    {0x8372, 0x30d3},  // ビ
    {0x8374, 0x30d5},  // フ
    {0x8376, 0x30d7},  // プ
    {0x837c, 0x30dd},  // ポ
    {0x8381, 0x30e1},  // メ
    {0x8382, 0x30e2},  // モ
    {0x8383, 0x30e3},  // ャ
    {0x8387, 0x30e7},  // ョ
    {0x8389, 0x30e9},  // ラ
    {0x838b, 0x30eb},  // ル
    {0x838c, 0x30ec},  // レ
    {0x8393, 0x30f3},  // ン
    {0x899f, 0x62bc},  // 押
    {0x8a4a, 0x958b},  // 開
    {0x8ab7, 0x63db},  // 換
    {0x8be6, 0x533a},  // 区
    {0x8c60, 0x5f62},  // 形
    {0x8ce3, 0x5f8c},  // 後
    {0x8d73, 0x884c},  // 行
    {0x8dc5, 0x6700},  // 最
    {0x8e9a, 0x5b57},  // 字
    {0x8eae, 0x5f0f},  // 式
    {0x8ef3, 0x53d7},  // 受
    {0x8f49, 0x7d42},  // 終
    {0x8f6f, 0x51fa},  // 出
    {0x8f88, 0x51e6},  // 処
    {0x8f91, 0x66f8},  // 書
    {0x8fdb, 0x8c61},  // 象
    {0x904d, 0x4fe1},  // 信
    {0x90d8, 0x5207},  // 切
    {0x90fc, 0x7dda},  // 線
    {0x9149, 0x9078},  // 選
    {0x914f, 0x524d},  // 前
    {0x9197, 0x9001},  // 送
    {0x91b6, 0x5b58},  // 存
    {0x91ce, 0x5bfe},  // 対
    {0x92a0, 0x5e33},  // 帳
    {0x92bc, 0x76f4},  // 直
    {0x92ca, 0x901a},  // 通
    {0x93fc, 0x5165},  // 入
    {0x9574, 0x4ed8},  // 付
    {0x95b6, 0x6587},  // 文
    {0x95cf, 0x5909},  // 変
    {0x95db, 0x4fdd},  // 保
    {0x96bc, 0x540d},  // 名
    {0x979d, 0x7406},  // 理
    {0x97b9, 0x4e86},  // 了
    {0x97cd, 0x529b},  // 力
};
static_assert(std::is_sorted(std::begin(characters), std::end(characters),
                             [](character a, character b) { return a.shift_jis < b.shift_jis; }));

constexpr char32_t replacement = 0xfffd;

bool is_half_width_katakana(unsigned char byte) { return byte >= 0xa1 && byte <= 0xdf; }

char32_t double_byte(unsigned char lead, unsigned char trail) {
  const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
  const character* found = std::lower_bound(std::begin(characters), std::end(characters), code,
                                            [](character c, std::uint16_t sought) { return c.shift_jis < sought; });
  return found != std::end(characters) && found->shift_jis == code ? found->unicode : replacement;
}

// Writes a code point from U+0080 to U+FFFF in UTF-8.
char* put(char* out, char32_t code) {
  if (code < 0x800) {
    *out++ = static_cast<char>(0xc0 | code >> 6);
  } else {
    *out++ = static_cast<char>(0xe0 | code >> 12);
    *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3f));
  }
  *out++ = static_cast<char>(0x80 | (code & 0x3f));
  return out;
}
}  // namespace

std::size_t shift_jis_to_utf8::convert(std::string_view bytes, char* out) {
  char* const start = out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (holding_) {
      holding_ = false;
      if (is_trail_byte(c)) {
        out = put(out, double_byte(lead_, byte));
        continue;
      }
      out = put(out, replacement);
    }
    if (byte < 0x80) {
      *out++ = c;
    } else if (is_lead_byte(c)) {
      lead_ = byte;
      holding_ = true;
    } else if (is_half_width_katakana(byte)) {
      out = put(out, 0xff61 + (byte - 0xa1u));
    } else {
      out = put(out, replacement);
    }
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace cabinet2mbox::platform
