// The texts the program prints: usage, summary and error reports (Shift_JIS bytes).
#pragma once

#include <string_view>

namespace cabinet2mbox {

inline constexpr std::string_view input_name = "nif.txt";
inline constexpr std::string_view output_name = "from.txt";
// The name a failure on standard output is reported under.
inline constexpr std::string_view standard_output_name = "stdout";

inline constexpr std::string_view usage_text =
    "\n"
    // Nifty Manager のメールを UNIX From 形式に変換します
    "Nifty Manager \x82\xcc\x83\x81\x81[\x83\x8b\x82\xf0 UNIX From \x8c`\x8e\xae\x82\xc9\x95\xcf\x8a\xb7\x82\xb5"
    "\x82\xdc\x82\xb7\n"
    // 対象はカレントディレクトで、
    "\x91\xce\x8f\xdb\x82\xcd\x83J\x83\x8c\x83\x93\x83g\x83" "f\x83" "B\x83\x8c\x83N\x83g\x82\xc5\x81" "A\n"
    // 入力ファイル 'nif.txt'  (Nifty Managerから)
    "\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b 'nif.txt'  (Nifty Manager\x82\xa9\x82\xe7)\n"
    // 出力ファイル 'from.txt' (UNIX From形式)
    "\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b 'from.txt' (UNIX From\x8c`\x8e\xae)\n"
    // です。
    "\x82\xc5\x82\xb7\x81" "B\n"
    "\n"
    // Nifty Manager のキャビネットをファイルに書き出すには、
    "Nifty Manager \x82\xcc\x83L\x83\x83\x83r\x83l\x83" "b\x83g\x82\xf0\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91"
    "\x82\xab\x8fo\x82\xb7\x82\xc9\x82\xcd\x81" "A\n"
    // メールを選んで、オプション/テキストファイルへの書き出し
    "\x83\x81\x81[\x83\x8b\x82\xf0\x91I\x82\xf1\x82\xc5\x81" "A\x83I\x83v\x83V\x83\x87\x83\x93/\x83" "e\x83L\x83X"
    "\x83g\x83t\x83@\x83" "C\x83\x8b\x82\xd6\x82\xcc\x8f\x91\x82\xab\x8fo\x82\xb5\n"
    // で行います。
    "\x82\xc5\x8ds\x82\xa2\x82\xdc\x82\xb7\x81" "B\n"
    "\n"
    // UNIX From 形式は、たいていのメーラーでサポートされています
    "UNIX From \x8c`\x8e\xae\x82\xcd\x81" "A\x82\xbd\x82\xa2\x82\xc4\x82\xa2\x82\xcc\x83\x81\x81[\x83\x89\x81[\x82\xc5"
    "\x83T\x83|\x81[\x83g\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\n";

// Follows the count in the summary line: " メール処理しました" and a line feed.
inline constexpr std::string_view summary_suffix =
    " \x83\x81\x81[\x83\x8b\x8f\x88\x97\x9d\x82\xb5\x82\xdc\x82\xb5\x82\xbd\n";

// Ends the run in a console window that would close with the program, before
// the program waits: "Enter キーを押すと終了します。" and a line feed.
inline constexpr std::string_view press_enter_text =
    "Enter \x83L\x81[\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81" "B\n";

// After the summary when the input ended inside a message: "nif.txt: ", this, the mailbox's message count,
// unfinished_suffix: "最後のメールが区切り線の前で終わっています（from.txt には N 通あります）"
// (the last mail ends before its separator line; from.txt holds N mails).
inline constexpr std::string_view unfinished_prefix =
    // 最後のメールが区切り線の前で終わっています（from.txt には
    "\x8d\xc5\x8c\xe3\x82\xcc\x83\x81\x81[\x83\x8b\x82\xaa\x8b\xe6\x90\xd8\x82\xe8\x90\xfc\x82\xcc\x91O\x82\xc5\x8fI"
    "\x82\xed\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81ifrom.txt \x82\xc9\x82\xcd ";
// " 通あります）" and a line feed.
inline constexpr std::string_view unfinished_suffix = " \x92\xca\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81j\n";

// After the summary when sent mail was passed over: "nif.txt: ", sent_mail_prefix, the count, sent_mail_suffix:
// "送信メールが N 通ありましたが、変換していません（受信メールだけを変換します）"
// (there were N sent mails, not converted; only received mail is converted).
inline constexpr std::string_view sent_mail_prefix = "\x91\x97\x90M\x83\x81\x81[\x83\x8b\x82\xaa ";
inline constexpr std::string_view sent_mail_suffix =
    " \x92\xca\x82\xa0\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x82\xaa\x81" "A\x95\xcf\x8a\xb7\x82\xb5\x82\xc4\x82\xa2\x82\xdc"
    "\x82\xb9\x82\xf1\x81i\x8e\xf3\x90M\x83\x81\x81[\x83\x8b\x82\xbe\x82\xaf\x82\xf0\x95\xcf\x8a\xb7\x82\xb5\x82\xdc"
    "\x82\xb7\x81j\n";

// An export that a text editor saved again in another encoding: "nif.txt: ",
// the encoding's name as Notepad gives it, then resave_advice.
inline constexpr std::string_view utf8_name = "UTF-8";
inline constexpr std::string_view utf16_name = "Unicode (UTF-16)";
// " で保存し直されています。メモ帳で開き「名前を付けて保存」で文字コード ANSI を選んで保存するか、
// Nifty Manager から書き出し直してください" (has been saved again in it; open it in Notepad, Save As,
// choose the encoding ANSI and save, or write it again from Nifty Manager) and a line feed.
inline constexpr std::string_view resave_advice =
    " \x82\xc5\x95\xdb\x91\xb6\x82\xb5\x92\xbc\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81" "B"
    "\x83\x81\x83\x82\x92\xa0\x82\xc5\x8aJ\x82\xab\x81u\x96\xbc\x91O\x82\xf0\x95t\x82\xaf\x82\xc4\x95\xdb\x91\xb6\x81v"
    "\x82\xc5\x95\xb6\x8e\x9a\x83R\x81[\x83h ANSI \x82\xf0\x91I\x82\xf1\x82\xc5\x95\xdb\x91\xb6\x82\xb7\x82\xe9\x82\xa9\x81" "A"
    "Nifty Manager \x82\xa9\x82\xe7\x8f\x91\x82\xab\x8fo\x82\xb5\x92\xbc\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\n";

// The text for an error number: the program's own for the common ones, so that every platform prints the
// same, else the C library's.
std::string_view error_text(int error);

}  // namespace cabinet2mbox
