// make_export: writes a deterministic, realistic cabinet export of a requested size (Shift_JIS, CR LF).
//
// Usage: make_export [--seed N] [--short] SIZE [FILE]
// SIZE is a byte count with an optional suffix k, M or G (powers of 1000); the
// export ends after the first message that reaches it (0 writes nothing).
// Without --short the export mixes Japanese and English mail of every kind
// and length; with it, every message is a short Japanese mail of about 900
// bytes under an ISO-2022-JP label, as most of a real cabinet is.
// FILE "-" or none is standard output, which may be a pipe or a FIFO. The
// number of messages and bytes written is reported on standard error.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

// The export's fixed texts (Shift_JIS).
constexpr std::string_view message_marker = "\216\363\220M\203\201\201[\203\213";  // 受信メール
// The labels here end with a colon and a space, so the writer puts the value straight after them.
constexpr std::string_view export_sender = "\215\267\217o\220l: ";                 // 差出人:
constexpr std::string_view export_recipient = "\210\266\220\346: ";               // 宛先:
constexpr std::string_view export_subject = "\214\217\226\274: ";                  // 件名:
constexpr std::string_view export_date = "\223\372\225t: ";                        // 日付:
// The two literals join into one line of hyphens, which ends each message in the export.
constexpr std::string_view separator =
    "----------------------------------------"
    "----------------------------------------";
constexpr std::string_view preamble_title = "\203L\203\203\203r\203l\203b\203g\201u\216d\216\226\201v";  // キャビネット「仕事」
constexpr std::string_view preamble_date = "\217\221\202\253\217o\202\265\223\372\216\236: ";  // 書き出し日時:
constexpr std::string_view between_before = "----- \210\310\211\272\202\315 ";                 // ----- 以下は
constexpr std::string_view between_year = "\224N";                                        // 年
constexpr std::string_view between_after = "\214\216 \225\252 -----";                     // 月 分 -----
constexpr std::string_view company = "\212\224\216\256\211\357\216\320\203G\203O\203U\203\223\203v\203\213 \211c\213\306\225\224";  // 株式会社エグザンプル 営業部

// Japanese senders: the name as the export shows it, and as an encoded word in the mail header.
struct japanese_text {
  // Shift_JIS bytes, used in the export's own block and, for names, in the letter's greeting.
  std::string_view plain;
  // The same text as `plain`, already encoded and in plain ASCII. The two fields must be changed
  // together, since nothing here derives one from the other.
  std::string_view encoded;
};
// japanese_person() draws one index below this array's length and uses it for japanese_mailboxes
// too. A name added here needs a mailbox at the same position there, or the lookup would run past
// the end of the shorter array.
constexpr japanese_text japanese_names[] = {
    {"\216R\223c \221\276\230Y", "=?ISO-2022-JP?B?GyRCOzNFRBsoQiAbJEJCQE86GyhC?="},  // 山田 太郎
    {"\215\262\223\241 \211\324\216q", "=?ISO-2022-JP?B?GyRCOjRGIxsoQiAbJEIyVjtSGyhC?="},  // 佐藤 花子
    {"\227\351\226\330 \210\352\230Y", "=?ISO-2022-JP?B?GyRCTmtMWhsoQiAbJEIwbE86GyhC?="},  // 鈴木 一郎
    {"\215\202\213\264 \224\374\215\347", "=?ISO-2022-JP?B?GyRCOWI2NhsoQiAbJEJIfjppGyhC?="},  // 高橋 美咲
    {"\223c\222\206 \214\222", "=?ISO-2022-JP?B?GyRCRURDZhsoQiAbJEI3chsoQg==?="},  // 田中 健
    {"\210\311\223\241 \227R\224\374", "=?ISO-2022-JP?B?GyRCMEtGIxsoQiAbJEJNM0h+GyhC?="},  // 伊藤 由美
    {"\223n\225\323 \220\275", "=?ISO-2022-JP?B?GyRCRU9KVRsoQiAbJEJAPxsoQg==?="},  // 渡辺 誠
    {"\222\206\221\272 \214b\216q", "=?ISO-2022-JP?B?GyRCQ2ZCPBsoQiAbJEI3QztSGyhC?="},  // 中村 恵子
    {"\217\254\227\321 \221\345\225\343", "=?ISO-2022-JP?B?GyRCPi5OUxsoQiAbJEJCZ0plGyhC?="},  // 小林 大輔
    {"\211\301\223\241 \227T\216q", "=?ISO-2022-JP?B?GyRCMkNGIxsoQiAbJEJNNTtSGyhC?="},  // 加藤 裕子
    {"\213g\223c \222\274\216\367", "=?ISO-2022-JP?B?GyRCNUhFRBsoQiAbJEJEPjx5GyhC?="},  // 吉田 直樹
    {"\217\274\226{ \202\263\202\255\202\347", "=?ISO-2022-JP?B?GyRCPj5LXBsoQiAbJEIkNSQvJGkbKEI=?="},  // 松本 さくら
};

// Japanese body sentences.
constexpr std::string_view japanese_sentences[] = {
    "\202\250\220\242\230b\202\311\202\310\202\301\202\304\202\250\202\350\202\334\202\267\201B",  // お世話になっております。
    "\220\346\223\372\202\315\202\250\226Z\202\265\202\242\202\306\202\261\202\353\202\240\202\350\202\252\202\306\202\244\202\262\202\264\202\242\202\334\202\265\202\275\201B",  // 先日はお忙しいところありがとうございました。
    "\227\210\217T\202\314\211\357\213c\202\314\216\221\227\277\202\360\202\250\221\227\202\350\202\242\202\275\202\265\202\334\202\267\202\314\202\305\201A\202\262\212m\224F\202\255\202\276\202\263\202\242\201B",  // 来週の会議の資料をお送りいたしますので、ご確認ください。
    "\211\357\213c\202\315\211\316\227j\223\372\202\314\214\337\214\343\223\361\216\236\202\251\202\347\201A\221\346\216O\211\357\213c\216\272\202\305\215s\202\242\202\334\202\267\201B",  // 会議は火曜日の午後二時から、第三会議室で行います。
    "\214\251\220\317\202\340\202\350\202\314\214\217\202\305\202\267\202\252\201A\215\241\214\216\226\226\202\334\202\305\202\311\202\250\225\324\216\226\202\242\202\275\202\265\202\334\202\267\201B",  // 見積もりの件ですが、今月末までにお返事いたします。
    "\223Y\225t\202\314\216\221\227\277\202\315\221O\211\361\202\314\221\305\202\277\215\207\202\355\202\271\202\314\223\340\227e\202\360\202\334\202\306\202\337\202\275\202\340\202\314\202\305\202\267\201B",  // 添付の資料は前回の打ち合わせの内容をまとめたものです。
    "\225s\226\276\202\310\223_\202\252\202\262\202\264\202\242\202\334\202\265\202\275\202\347\201A\202\250\213C\214y\202\311\202\250\226\342\202\242\215\207\202\355\202\271\202\255\202\276\202\263\202\242\201B",  // 不明な点がございましたら、お気軽にお問い合わせください。
    "\221\345\215\343\202\314\220V\202\265\202\242\216\226\226\261\217\212\202\315\227\210\214\216\202\251\202\347\216g\202\246\202\351\202\346\202\244\202\311\202\310\202\350\202\334\202\267\201B",  // 大阪の新しい事務所は来月から使えるようになります。
    "\217o\222\243\202\314\223\372\222\366\202\252\214\210\202\334\202\350\202\334\202\265\202\275\202\314\202\305\201A\202\262\230A\227\215\202\242\202\275\202\265\202\334\202\267\201B",  // 出張の日程が決まりましたので、ご連絡いたします。
    "\220\346\225\373\202\251\202\347\202\314\211\361\223\232\202\315\202\334\202\276\223\315\202\242\202\304\202\250\202\350\202\334\202\271\202\361\201B",  // 先方からの回答はまだ届いておりません。
    "\210\370\202\253\221\261\202\253\202\346\202\353\202\265\202\255\202\250\212\350\202\242\202\242\202\275\202\265\202\334\202\267\201B",  // 引き続きよろしくお願いいたします。
    "\213\260\202\352\223\374\202\350\202\334\202\267\202\252\201A\213\340\227j\223\372\202\334\202\305\202\311\202\262\225\324\220M\202\242\202\275\202\276\202\257\202\334\202\267\202\305\202\265\202\345\202\244\202\251\201B",  // 恐れ入りますが、金曜日までにご返信いただけますでしょうか。
    "\224[\225i\225\250\202\315\226{\223\372\224\255\221\227\202\242\202\275\202\265\202\334\202\265\202\275\201B\223\236\222\205\202\334\202\305\223\361\201A\216O\223\372\202\251\202\251\202\350\202\334\202\267\201B",  // 納品物は本日発送いたしました。到着まで二、三日かかります。
    "\226Y\224N\211\357\202\315\217\\\223\361\214\216\223\361\217\\\223\372\202\314\213\340\227j\223\372\201A\214\337\214\343\216\265\216\236\202\251\202\347\202\305\202\267\201B",  // 忘年会は十二月二十日の金曜日、午後七時からです。
    "\216Q\211\301\202\263\202\352\202\351\225\373\202\315\201A\215\241\217T\222\206\202\311\212\262\216\226\202\334\202\305\202\250\222m\202\347\202\271\202\255\202\276\202\263\202\242\201B",  // 参加される方は、今週中に幹事までお知らせください。
    "\203V\203X\203e\203\200\202\314\215X\220V\215\354\213\306\202\314\202\275\202\337\201A\223y\227j\223\372\202\315\203T\201[\203o\201[\202\252\222\342\216~\202\265\202\334\202\267\201B",  // システムの更新作業のため、土曜日はサーバーが停止します。
    "\215\354\213\306\202\315\214\337\221O\213\343\216\236\202\251\202\347\220\263\214\337\202\334\202\305\202\314\227\\\222\350\202\305\202\267\201B",  // 作業は午前九時から正午までの予定です。
    "\202\262\226\300\230f\202\360\202\250\202\251\202\257\202\265\202\334\202\267\202\252\201A\202\262\227\235\211\360\202\314\202\331\202\307\202\346\202\353\202\265\202\255\202\250\212\350\202\242\202\265\202\334\202\267\201B",  // ご迷惑をおかけしますが、ご理解のほどよろしくお願いします。
    "\213c\216\226\230^\202\360\215\354\220\254\202\265\202\334\202\265\202\275\202\314\202\305\201A\223\340\227e\202\360\202\262\212m\224F\202\242\202\275\202\276\202\257\202\334\202\267\202\251\201B",  // 議事録を作成しましたので、内容をご確認いただけますか。
    "\217C\220\263\202\252\202\240\202\352\202\316\201A\227\210\217T\202\314\214\216\227j\223\372\202\334\202\305\202\311\202\250\222m\202\347\202\271\202\255\202\276\202\263\202\242\201B",  // 修正があれば、来週の月曜日までにお知らせください。
    "\214\244\217C\202\315\216l\214\216\202\314\221\346\223\361\217T\202\311\216O\223\372\212\324\202\314\227\\\222\350\202\305\215s\202\242\202\334\202\267\201B",  // 研修は四月の第二週に三日間の予定で行います。
    "\211\357\217\352\202\315\226{\216\320\203r\203\213\202\314\224\252\212K\202\305\202\267\201B\222\213\220H\202\315\202\261\202\277\202\347\202\305\227p\210\323\202\265\202\334\202\267\201B",  // 会場は本社ビルの八階です。昼食はこちらで用意します。
    "\220\277\213\201\217\221\202\360\227X\221\227\202\242\202\275\202\265\202\334\202\265\202\275\202\314\202\305\201A\202\262\215\270\216\373\202\255\202\276\202\263\202\242\201B",  // 請求書を郵送いたしましたので、ご査収ください。
    "\202\250\216x\225\245\202\242\202\315\227\202\214\216\226\226\202\334\202\305\202\311\202\250\212\350\202\242\202\242\202\275\202\265\202\334\202\267\201B",  // お支払いは翌月末までにお願いいたします。
    "\220V\224N\202\240\202\257\202\334\202\265\202\304\202\250\202\337\202\305\202\306\202\244\202\262\202\264\202\242\202\334\202\267\201B",  // 新年あけましておめでとうございます。
    "\226{\224N\202\340\202\307\202\244\202\274\202\346\202\353\202\265\202\255\202\250\212\350\202\242\220\\\202\265\217\343\202\260\202\334\202\267\201B",  // 本年もどうぞよろしくお願い申し上げます。
    "\215\360\223\372\202\250\223d\230b\202\360\202\242\202\275\202\276\202\242\202\275\214\217\202\311\202\302\202\242\202\304\201A\211\374\202\337\202\304\202\262\220\340\226\276\202\265\202\334\202\267\201B",  // 昨日お電話をいただいた件について、改めてご説明します。
    "\222S\223\226\216\322\202\252\225s\215\335\202\314\202\275\202\337\201A\226\337\202\350\216\237\221\346\202\262\230A\227\215\202\242\202\275\202\265\202\334\202\267\201B",  // 担当者が不在のため、戻り次第ご連絡いたします。
    "\217\332\202\265\202\242\202\261\202\306\202\315\201A\202\250\211\357\202\242\202\265\202\275\202\306\202\253\202\311\202\250\230b\202\265\202\265\202\334\202\267\201B",  // 詳しいことは、お会いしたときにお話しします。
    "\216\312\220^\202\360\211\275\226\207\202\251\216B\202\350\202\334\202\265\202\275\202\314\202\305\201A\214\343\202\331\202\307\202\250\221\227\202\350\202\265\202\334\202\267\201B",  // 写真を何枚か撮りましたので、後ほどお送りします。
    "\223V\213C\202\252\227\307\202\257\202\352\202\316\201A\217T\226\226\202\315\212F\202\305\203n\203C\203L\203\223\203O\202\311\215s\202\255\227\\\222\350\202\305\202\267\201B",  // 天気が良ければ、週末は皆でハイキングに行く予定です。
    "\225\227\216\327\202\252\202\315\202\342\202\301\202\304\202\242\202\334\202\267\202\314\202\305\201A\202\307\202\244\202\274\202\250\221\314\202\311\202\250\213C\202\360\202\302\202\257\202\255\202\276\202\263\202\242\201B",  // 風邪がはやっていますので、どうぞお体にお気をつけください。
};

// Japanese closing lines.
constexpr std::string_view japanese_closings[] = {
    "\210\310\217\343\201A\202\346\202\353\202\265\202\255\202\250\212\350\202\242\202\242\202\275\202\265\202\334\202\267\201B",  // 以上、よろしくお願いいたします。
    "\216\346\202\350\213}\202\254\202\262\230A\227\215\202\334\202\305\201B",  // 取り急ぎご連絡まで。
    "\202\305\202\315\201A\202\334\202\275\201B",  // では、また。
    "\202\346\202\353\202\265\202\255\202\250\212\350\202\242\202\265\202\334\202\267\201B",  // よろしくお願いします。
};


// Japanese subjects, as the export shows them and as an encoded word in the mail header.
constexpr japanese_text japanese_subjects_encoded[] = {
    {"\211\357\213c\202\314\214\217", "=?ISO-2022-JP?B?GyRCMnE1RCRON28bKEI=?="},  // 会議の件
    {"\216\221\227\277\221\227\225t\202\314\202\250\212\350\202\242", "=?ISO-2022-JP?B?GyRCO3FOQUF3SVUkTiQqNGokJBsoQg==?="},  // 資料送付のお願い
    {"\227\210\217T\202\314\227\\\222\350\202\311\202\302\202\242\202\304", "=?ISO-2022-JP?B?GyRCTWg9NSROTT1EaiRLJEQkJCRGGyhC?="},  // 来週の予定について
    {"\217o\222\243\225\361\215\220", "=?ISO-2022-JP?B?GyRCPVBEJUpzOXAbKEI=?="},  // 出張報告
    {"\226Y\224N\211\357\202\314\202\250\222m\202\347\202\271", "=?ISO-2022-JP?B?GyRCSzpHLzJxJE4kKkNOJGkkOxsoQg==?="},  // 忘年会のお知らせ
    {"\214\251\220\317\202\340\202\350\202\311\202\302\202\242\202\304", "=?ISO-2022-JP?B?GyRCOCtAUSRiJGokSyREJCQkRhsoQg==?="},  // 見積もりについて
    {"\202\250\226\342\202\242\215\207\202\355\202\271\202\314\214\217", "=?ISO-2022-JP?B?GyRCJCpMZCQkOWckbyQ7JE43bxsoQg==?="},  // お問い合わせの件
    {"\221\305\202\277\215\207\202\355\202\271\223\372\222\366\202\314\212m\224F", "=?ISO-2022-JP?B?GyRCQkckQTlnJG8kO0Z8RHgkTjNORycbKEI=?="},  // 打ち合わせ日程の確認
    {"\220V\224N\202\314\202\262\210\245\216A", "=?ISO-2022-JP?B?GyRCPzdHLyROJDQwJzsiGyhC?="},  // 新年のご挨拶
    {"\224[\225i\225\250\202\314\202\262\212m\224F", "=?ISO-2022-JP?B?GyRCRzxJSkoqJE4kNDNORycbKEI=?="},  // 納品物のご確認
    {"\213c\216\226\230^\202\314\221\227\225t", "=?ISO-2022-JP?B?GyRCNUQ7dk8/JE5Bd0lVGyhC?="},  // 議事録の送付
    {"\203V\203X\203e\203\200\215X\220V\202\314\202\250\222m\202\347\202\271", "=?ISO-2022-JP?B?GyRCJTclOSVGJWA5OT83JE4kKkNOJGkkOxsoQg==?="},  // システム更新のお知らせ
    {"\214\244\217C\202\314\223\372\222\366", "=?ISO-2022-JP?B?GyRCOCY9JCRORnxEeBsoQg==?="},  // 研修の日程
    {"\220\277\213\201\217\221\202\314\214\217", "=?ISO-2022-JP?B?GyRCQEE1YT1xJE43bxsoQg==?="},  // 請求書の件
    {"\202\250\227\347", "=?ISO-2022-JP?B?GyRCJCpOaRsoQg==?="},  // お礼
};

// How a Japanese letter addresses its reader.
constexpr std::string_view japanese_salutations[] = {
    "\227l",  // 様
    "\202\263\202\361",  // さん
};
// Mailbox names for the Japanese senders, in the same order.
constexpr std::string_view japanese_mailboxes[] = {
    "taro.yamada", "hanako.sato", "ichiro.suzuki", "misaki.takahashi", "ken.tanaka", "yumi.ito",
    "makoto.watanabe", "keiko.nakamura", "daisuke.kobayashi", "yuko.kato", "naoki.yoshida", "sakura.matsumoto",
};

// Paired by position with ascii_mailboxes, as the Japanese names are with theirs; ascii_person()
// takes its index from this array's length.
constexpr std::string_view ascii_names[] = {
    "John Smith", "Mary Johnson", "David Brown", "Susan Miller", "Robert Wilson", "Linda Taylor",
    "Michael Clark", "Karen Lewis",
};
// One entry for each of ascii_names, in the same order.
constexpr std::string_view ascii_mailboxes[] = {
    "john.smith", "mary.johnson", "dbrown", "susan.miller", "rwilson", "linda.taylor", "mclark", "karen",
};

// One list for everybody: a person's domain is drawn independently of the name, so the same name
// turns up at different domains. long_line() draws from it as well.
constexpr std::string_view domains[] = {
    "example.jp", "example.ne.jp", "example.co.jp", "example.or.jp", "example.com", "example.org", "example.net",
};

// Plain ASCII needs no encoded word, so message() uses one text both in the export's block and in
// the mail's Subject: field.
constexpr std::string_view ascii_subjects[] = {
    "Trip report", "Meeting notes", "Schedule for next week", "Quarterly figures", "Invoice 2003-114",
    "Lunch on Friday?", "Photos from the weekend", "Server maintenance on Saturday", "Draft contract",
    "Welcome to the team",
};

// No entry ends with a space or a line end; body() and long_line() put the space between sentences
// themselves.
constexpr std::string_view ascii_sentences[] = {
    "Thank you for your mail of last Tuesday.",
    "The new office in Osaka will be ready at the end of the month.",
    "I have attached the minutes of the meeting; please check them.",
    "Could you send me the figures for the third quarter by Friday?",
    "The meeting starts at 2 p.m. in conference room 3.",
    "We are still waiting for an answer from the customer.",
    "Please let me know if anything is unclear.",
    "The shipment left the warehouse this morning and should arrive on Monday.",
    "I will be out of the office from the 12th to the 16th.",
    "During that time, Hanako will take care of any urgent matters.",
    "The server will be down on Saturday from 9 a.m. to noon.",
    "Sorry for the short notice, and thank you for your patience.",
    "The draft contract is attached; the changes are marked in red.",
    "We can discuss the details over lunch on Friday if you like.",
    "The train was late again, so I missed the first half of the talk.",
    "Here are a few photos from the hike on Sunday.",
    "The weather was perfect and everyone made it to the top.",
    "I think the price is fair, but the delivery date is too late for us.",
    "If we order before the 20th, they will give us a ten percent discount.",
    "See you at the station at half past eight.",
};

// Written on a line of their own, after the last paragraph.
constexpr std::string_view ascii_closings[] = {
    "Best regards,", "Regards,", "Thanks,", "Cheers,", "Kind regards,",
};

// Body lines that begin like a mailbox's From line, as real mail has them.
constexpr std::string_view from_like_lines[] = {
    "From what I saw in Osaka, the new office is ready.",
    "From the 1st of next month the office opens at 9:30.",
    ">From the minutes you sent: the move is on the 20th.",
    "From: Mary Johnson <mary.johnson@example.com>",
    "From now on, please send the reports to me directly.",
};

// Indexed by moment::week_day, so Sunday has to stay at 0.
constexpr std::string_view week_days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by moment::month less one, since months count from 1: month 12 reads entry 11.
constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The length is deduced from a reference to the array, so passing a pointer fails to compile
// instead of giving a wrong count.
template <typename T, std::size_t n>
constexpr std::size_t count_of(const T (&)[n]) {
  return n;
}

// splitmix64: small, fast and the same everywhere.
class random_source {
public:
  // Any seed will do, 0 included, because next() adds its constant to the state before mixing.
  explicit random_source(std::uint64_t seed) : state_(seed) {}

  // Every draw moves the state on, so the output depends on the number and order of draws as much
  // as on the seed. Adding, dropping or reordering one changes all that follows it in the export.
  std::uint64_t next() {
    // The sum wraps modulo 2^64, which unsigned arithmetic defines. As the constant is odd, the
    // state passes through all 2^64 values before it repeats.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    // Each step of shift, xor and odd multiplication can be undone, so two different states never
    // give the same result.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(((next() >> 32) * n) >> 32); }
  // A number in [low, high].
  std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }
  // True for draws from 0 to p - 1: percent(30) holds for 0 to 29 of the 100 values. It takes one
  // draw whatever p is, even for 0 or 100.
  bool percent(std::size_t p) { return below(100) < p; }
  // Deduces the length from the array, so a table can grow or shrink without a change at the call.
  // The result refers into the table itself and lives as long as the table does.
  template <typename T, std::size_t n>
  const T& pick(const T (&items)[n]) {
    return items[below(n)];
  }

private:
  // The whole state of the generator; equal values here give equal sequences from then on.
  std::uint64_t state_;
};

// Buffered writing to a file descriptor; any failure ends the program.
class output {
public:
  // Only stores the descriptor. Closing it is left to the caller, after a last drain().
  explicit output(int fd) : fd_(fd) {}
  // A copy would carry the same pending bytes, and both objects would write them.
  output(const output&) = delete;
  output& operator=(const output&) = delete;

  // Copies the text into the buffer, so the caller's view need not outlive the call. A text must
  // be no longer than `capacity`: draining makes room for that much and no more.
  void put(std::string_view text) {
    // used_ never exceeds capacity, so the subtraction cannot wrap. With 1,048,570 bytes pending
    // there is room for 6; a text of 10 drains the buffer first and then starts at its beginning.
    if (text.size() > capacity - used_) drain();
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
  }
  // Ends the line with CR LF, the line end used throughout the export.
  void line(std::string_view text) {
    put(text);
    put("\r\n");
  }
  void end_line() { put("\r\n"); }
  // A decimal number, zero-padded to `width` digits.
  void number(std::uint64_t value, int width = 0) {
    // 20 digits hold the largest 64-bit value, 18446744073709551615. `width` must not be above 20
    // either, since the padding goes into this same array.
    char digits[20];
    int n = 0;
    // The digits come out last first. Testing after the first round makes 0 come out as "0" and
    // not as an empty text.
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n < width) digits[n++] = '0';
    // Turns the digits round: 7 with a width of 2 is collected as '7', '0' and written as "07". A
    // value with more digits than `width` is written in full.
    char text[20];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    put(std::string_view(text, static_cast<std::size_t>(n)));
  }
  // Counts the bytes still in the buffer too, so it grows with each put and does not depend on
  // when a drain happens. main() stops on it, and long_line() measures with it.
  std::uint64_t written() const { return flushed_ + used_; }
  // Writes out everything pending, in as many calls as the descriptor needs; a pipe may take only
  // part of it at a time. There is no destructor to do this, so the last bytes reach the file only
  // if the caller drains at the end.
  void drain() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t wrote = ::write(fd_, buffer_ + done, used_ - done);
      // A signal interrupted the call before it wrote anything, so the same bytes are tried again.
      if (wrote < 0 && errno == EINTR) continue;
      // A result of 0 for a nonempty request counts as a failure, since repeating it could loop
      // for ever. It sets no errno, hence EIO in the message.
      if (wrote <= 0) {
        // What was written so far stays in the file; the exit status tells the caller that the
        // export is incomplete.
        std::fprintf(stderr, "make_export: write failed: %s\n", std::strerror(wrote < 0 ? errno : EIO));
        std::exit(1);
      }
      done += static_cast<std::size_t>(wrote);
    }
    // Added before used_ is cleared, so that the sum in written() is the same before and after a
    // drain.
    flushed_ += used_;
    used_ = 0;
  }

private:
  // Larger than any single put (the longest line is written piece by piece).
  static constexpr std::size_t capacity = 1u << 20;
  int fd_;
  // Bytes of buffer_ that wait to be written, from 0 to capacity.
  std::size_t used_ = 0;
  // Bytes handed over by finished drains; together with used_ it gives the size of the export so
  // far.
  std::uint64_t flushed_ = 0;
  // Left uninitialized: only the first used_ bytes are ever read.
  char buffer_[capacity];
};

// A moment in the cabinet's ten years, in minutes since 2001-01-01 00:00 (JST).
struct moment {
  // month and day count from 1, hour and minute from 0, and week_day runs from 0 for Sunday to 6.
  int year, month, day, hour, minute, week_day;
};

// Computes the date by integer arithmetic alone, without the C library's time functions, so the
// machine's time zone and clock have no influence on the export.
moment moment_of(std::uint64_t minutes) {
  constexpr std::int64_t days_to_2001 = 11323;  // 1970-01-01 to 2001-01-01
  // The division drops the time of day: minutes 0 to 1439 are all day 0.
  const std::int64_t days = days_to_2001 + static_cast<std::int64_t>(minutes / 1440);
  // Civil date from a day count (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  // The Gregorian calendar repeats every 400 years, or 146097 days. For minute 0, z is 11323 +
  // 719468 = 730791, which gives era 5 and leaves 306 as the day within it. Years are counted from
  // 1 March here, which puts the leap day at the end of a year.
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // The year within the era, 0 to 399. The corrections take out the leap days before the division
  // by 365; otherwise the last days of long runs of years would fall into the next year. Day 306
  // gives year 0.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  // Days since 1 March, counted from 0; in the example still 306.
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // From March on, each run of five months has 153 days, so one linear formula finds the month,
  // with 0 for March. For day 306 it is 1532 / 153 = 10, January.
  const std::int64_t mp = (5 * doy + 2) / 153;
  // Takes off the days before that month: 306 - 1532 / 5 + 1 = 1, the first of the month.
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Back to the usual numbers: 0 to 9 become March to December, 10 and 11 become January and
  // February.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year: 0 + 5 * 400 + 1 = 2001.
  const std::int64_t y = yoe + era * 400 + (m <= 2);
  // The time of day comes from the minutes alone: 620 gives 10:20. Day 0 of 1970 was a Thursday,
  // number 4 when Sunday is 0, hence the 4 in the weekday: 11327 % 7 = 1, so 2001-01-01 is a
  // Monday.
  return {static_cast<int>(y),
          static_cast<int>(m),
          static_cast<int>(d),
          static_cast<int>(minutes / 60 % 24),
          static_cast<int>(minutes % 60),
          static_cast<int>((days + 4) % 7)};
}

// Makes the conversion to the type that output::number() takes explicit. The value must not be
// negative, or it would wrap to a huge number; the fields of a moment in the cabinet's span never
// are.
std::uint64_t unsigned_of(int value) { return static_cast<std::uint64_t>(value); }

// Holds views into the constant tables, so copies are cheap and stay valid for the whole run.
struct person {
  std::string_view display;  // as the export's header block shows it
  std::string_view header;   // as the mail's From: line shows it
  std::string_view mailbox;
  std::string_view domain;
};

// Composes the export message by message. Both kinds of message draw all their choices from
// random_ and write through out_ as they go, so the order of the statements fixes the order of the
// bytes and of the draws. Each call writes one complete message, separator included, which lets
// the caller stop after any of them.
class export_writer {
public:
  // Keeps a reference to `out`, which must outlive the writer. The same seed and the same sequence
  // of calls give the same bytes.
  export_writer(output& out, std::uint64_t seed) : out_(out), random_(seed) {}

  // Has to come before the first message. The date is a fixed text, not the current time, so that
  // two runs agree; these bytes count towards the requested size.
  void preamble() {
    out_.line(preamble_title);
    out_.put(preamble_date);
    out_.line("2003/12/20 21:15");
    out_.end_line();
  }

  // Makes its choices about people, reply, time and subject first, because the export's block and
  // the mail's header below must tell the same story.
  void message() {
    // Each message is 10 to 3000 minutes later than the one before, so dates rise until the span
    // is used up and then start over: 5,258,000 + 1,500 becomes 620, which is 2001-01-01 10:20.
    minutes_ = (minutes_ + random_.between(10, 3000)) % cabinet_span;
    // Decides the sender, the subject, the label and the body together, so the four always match
    // in language.
    const bool japanese = random_.percent(70);
    const person from = japanese ? japanese_person() : ascii_person();
    // Japanese mail goes to anyone, English mail to English readers.
    const person to = japanese && random_.percent(70) ? japanese_person() : ascii_person();
    // Drawn once and used three times: for "Re: " in both subjects and for the quoted block in the
    // body.
    const bool reply = random_.percent(30);
    const moment when = moment_of(minutes_);
    // A moment stops at minutes. One draw for the seconds serves the Received: and Date: lines and
    // the Message-ID, so they all agree.
    const std::uint64_t second = random_.below(60);

    std::string_view subject_plain;
    std::string_view subject_header;
    if (japanese) {
      const japanese_text& subject = random_.pick(japanese_subjects_encoded);
      subject_plain = subject.plain;
      subject_header = subject.encoded;
    } else {
      // A single draw for both, so that the two subjects are the same.
      subject_plain = subject_header = random_.pick(ascii_subjects);
    }

    // The export's own header block.
    out_.line(message_marker);
    out_.put(export_sender);
    out_.put(from.display);
    address(from);
    out_.end_line();
    out_.put(export_subject);
    if (reply) out_.put("Re: ");
    out_.line(subject_plain);
    out_.put(export_date);
    export_date_of(when);
    out_.end_line();
    out_.end_line();

    // The mail's header: the envelope sender, the hops it took (the top one
    // the delivery, each folded over two or three lines), then the rest.
    if (random_.percent(90)) {
      out_.put("Return-Path: <");
      mail_address(from);
      out_.line(">");
    }
    // One to three hops, named mx0, mx1 and mx2 from the top down, all with the same time.
    const std::uint64_t hops = 1 + random_.below(3);
    for (std::uint64_t hop = 0; hop < hops; ++hop) {
      received_from(from);
      out_.put("\tby mx");
      out_.number(hop);
      out_.put(".example.ne.jp with ESMTP id ");
      // Padded to eight digits, the most that a number below 100000000 can have.
      out_.number(random_.below(100000000), 8);
      out_.line(";");
      out_.put("\t");
      mail_date(when, second);
      out_.line(" +0900 (JST)");
    }
    // The mail's header gets the encoded subject, where the export's block above has the plain
    // one.
    sender_and_subject(from, to, reply, subject_header);
    out_.put("Date: ");
    mail_date(when, second);
    out_.line(" +0900");
    message_id(when, second, from);
    out_.line("MIME-Version: 1.0");
    if (japanese) {
      japanese_label();
    } else {
      out_.line("Content-Type: text/plain; charset=us-ascii");
      out_.line("Content-Transfer-Encoding: 7bit");
    }
    // The blank line that ends the mail's header; without it the body would read as more header
    // lines.
    out_.end_line();

    body(japanese, to, reply);

    // A blank line (sometimes a run of them) and the separator.
    const std::size_t blanks = random_.percent(80) ? 1 : random_.between(2, 5);
    // These come on top of the blank lines that body() may have written within the text.
    for (std::size_t i = 0; i < blanks; ++i) out_.end_line();
    out_.line(separator);
    // Counted once the separator is out, and before the optional note, which belongs to no
    // message.
    ++messages_;

    // Now and then a note of the export between messages.
    if (random_.percent(4)) {
      // In about 4 of 100 cases a note with the message's own year and month follows, set off by
      // blank lines. It stands after the separator, outside any message.
      out_.end_line();
      out_.put(between_before);
      out_.number(unsigned_of(when.year));
      out_.put(between_year);
      out_.number(unsigned_of(when.month));
      out_.line(between_after);
      out_.end_line();
    }
  }

  // A short Japanese mail as most of a cabinet holds them: the export's
  // block with its recipient, the delivering hop, the usual fields, an
  // ISO-2022-JP label over Shift_JIS text, and a body of a few lines.
  void short_message() {
    // The same step through the span as in message(), so both kinds spread over the years alike.
    minutes_ = (minutes_ + random_.between(10, 3000)) % cabinet_span;
    // Sender and recipient are two separate draws and may turn out to be the same person.
    const person from = japanese_person();
    const person to = japanese_person();
    const bool reply = random_.percent(30);
    const moment when = moment_of(minutes_);
    const std::uint64_t second = random_.below(60);
    const japanese_text& subject = random_.pick(japanese_subjects_encoded);

    out_.line(message_marker);
    out_.put(export_sender);
    out_.put(from.display);
    address(from);
    out_.end_line();
    // This block has a recipient line, which message() leaves out; it gives the bare address
    // without a name.
    out_.put(export_recipient);
    mail_address(to);
    out_.end_line();
    out_.put(export_subject);
    if (reply) out_.put("Re: ");
    out_.line(subject.plain);
    out_.put(export_date);
    export_date_of(when);
    out_.end_line();
    out_.end_line();

    out_.put("Return-Path: <");
    mail_address(from);
    out_.line(">");
    // Just one hop, whose second line also names the recipient.
    received_from(from);
    out_.put("\tby mx.example.ne.jp with ESMTP id ");
    out_.number(random_.below(100000000), 8);
    out_.put(" for <");
    mail_address(to);
    out_.line(">;");
    out_.put("\t");
    mail_date(when, second);
    out_.line(" +0900 (JST)");
    out_.put("Date: ");
    mail_date(when, second);
    out_.line(" +0900");
    // Here Date: comes before From:, where message() has it after Subject:, so a reader of the
    // export meets both orders.
    sender_and_subject(from, to, reply, subject.encoded);
    message_id(when, second, from);
    out_.line("MIME-Version: 1.0");
    out_.line("Content-Type: text/plain; charset=ISO-2022-JP");
    out_.line("Content-Transfer-Encoding: 7bit");
    out_.end_line();

    out_.put(to.display);
    out_.line(random_.pick(japanese_salutations));
    out_.end_line();
    // The first entry is the fixed opening phrase. It stays in the table, so sentence() may pick
    // it again further down.
    out_.line(japanese_sentences[0]);
    // One or two sentences, each on its own line; with the fixed parts around them this keeps the
    // size of these messages close together.
    const std::size_t lines = random_.between(1, 2);
    for (std::size_t i = 0; i < lines; ++i) {
      sentence(true);
      out_.end_line();
    }
    out_.end_line();
    out_.line(random_.pick(japanese_closings));
    out_.end_line();
    out_.line(separator);
    ++messages_;
  }

  // Complete messages of both kinds; the preamble and the notes between messages do not count.
  std::uint64_t messages() const { return messages_; }

private:
  // Ten years of 365 days and the leap days of 2004 and 2008, so the last day reached is
  // 2010-12-31. In minutes that is 5,258,880, well within unsigned int.
  static constexpr std::uint64_t cabinet_span = 3652u * 1440u;  // ten years, then round again

  person japanese_person() {
    const std::size_t i = random_.below(count_of(japanese_names));
    // One index for name and mailbox keeps the pair together. The values in braces are evaluated
    // from left to right, and the domain is the only further draw.
    return {japanese_names[i].plain, japanese_names[i].encoded, japanese_mailboxes[i], random_.pick(domains)};
  }
  person ascii_person() {
    const std::size_t i = random_.below(count_of(ascii_names));
    // The name stands for both display and header, as it needs no encoding.
    return {ascii_names[i], ascii_names[i], ascii_mailboxes[i], random_.pick(domains)};
  }
  // Most Japanese mail of the time declared ISO-2022-JP, which the export
  // holds as Shift_JIS all the same: 7 in 10 messages declare it (one
  // CTE-less, two folded with the charset quoted on a continuation line),
  // the rest Shift_JIS.
  void japanese_label() {
    // Ten equal cases: 0 to 3, then 4, then 5 and 6, and 7 to 9, for shares of 40, 10, 20 and 30
    // percent. Moving a bound shifts the mix of labels.
    const std::size_t kind = random_.below(10);
    if (kind < 4) {
      out_.line("Content-Type: text/plain; charset=iso-2022-jp");
      out_.line("Content-Transfer-Encoding: 7bit");
    } else if (kind < 5) {
      out_.line("Content-Type: text/plain; charset=ISO-2022-JP");
    } else if (kind < 7) {
      out_.line("Content-Type: text/plain;");
      // The tab at the start marks the line as a continuation of the field above; without it the
      // charset would stand as a line of its own.
      out_.line("\tcharset=\"ISO-2022-JP\"");
      out_.line("Content-Transfer-Encoding: 7bit");
    } else {
      out_.line("Content-Type: text/plain; charset=Shift_JIS");
      out_.line("Content-Transfer-Encoding: 8bit");
    }
  }

  // The From:, To: and Subject: fields.
  void sender_and_subject(const person& from, const person& to, bool reply, std::string_view subject) {
    out_.put("From: ");
    out_.put(from.header);
    address(from);
    out_.end_line();
    out_.put("To: ");
    mail_address(to);
    out_.end_line();
    out_.put("Subject: ");
    // "Re: " is plain ASCII and goes before the encoded word, so the tables need no second form
    // for replies.
    if (reply) out_.put("Re: ");
    out_.line(subject);
  }
  // The first line of a Received: field, from the sender's mail host.
  void received_from(const person& from) {
    out_.put("Received: from mail");
    out_.number(random_.below(100));
    out_.put(".");
    out_.put(from.domain);
    out_.put(" (mail.");
    out_.put(from.domain);
    out_.put(" [192.0.2.");
    // The last number of the address, 0 to 255, within a block reserved for documentation.
    out_.number(random_.below(256));
    // The field is not finished here: the caller must go on with a line that starts with a tab.
    out_.line("])");
  }
  void mail_address(const person& p) {
    out_.put(p.mailbox);
    out_.put("@");
    out_.put(p.domain);
  }
  // Brings its own leading space, so it can follow a name directly.
  void address(const person& p) {
    out_.put(" <");
    mail_address(p);
    out_.put(">");
  }
  // "yyyy/mm/dd hh:mm", as the export's block writes a date.
  void export_date_of(const moment& when) {
    out_.number(unsigned_of(when.year));
    out_.put("/");
    out_.number(unsigned_of(when.month), 2);
    out_.put("/");
    out_.number(unsigned_of(when.day), 2);
    out_.put(" ");
    hours_and_minutes(when);
  }
  // Strings the date and time together without separators, then a random part: 2003-05-07 08:09:45
  // and 123 give 20030507080945.00123. The padding gives every part a fixed width, so neighbouring
  // numbers cannot run into each other ambiguously.
  void message_id(const moment& when, std::uint64_t second, const person& from) {
    out_.put("Message-ID: <");
    out_.number(unsigned_of(when.year));
    out_.number(unsigned_of(when.month), 2);
    out_.number(unsigned_of(when.day), 2);
    out_.number(unsigned_of(when.hour), 2);
    out_.number(unsigned_of(when.minute), 2);
    out_.number(second, 2);
    out_.put(".");
    out_.number(random_.below(100000), 5);
    out_.put("@");
    out_.put(from.domain);
    out_.line(">");
  }
  // "hh:mm", as both dates write the time of day.
  void hours_and_minutes(const moment& when) {
    out_.number(unsigned_of(when.hour), 2);
    out_.put(":");
    out_.number(unsigned_of(when.minute), 2);
  }
  // "Www, d Mmm yyyy hh:mm:ss", as the Date: and Received: fields write it.
  void mail_date(const moment& when, std::uint64_t second) {
    // The weekday comes from moment_of() and therefore fits the date that follows.
    out_.put(week_days[when.week_day]);
    out_.put(", ");
    // Not padded, unlike the day in the export's block: the 5th is "5" here and "05" there.
    out_.number(unsigned_of(when.day));
    out_.put(" ");
    out_.put(month_names[when.month - 1]);
    out_.put(" ");
    out_.number(unsigned_of(when.year));
    out_.put(" ");
    hours_and_minutes(when);
    out_.put(":");
    out_.number(second, 2);
  }

  // Writes everything between the header's blank line and the blank lines before the separator:
  // greeting, quotation if it is a reply, paragraphs, closing and perhaps a signature.
  void body(bool japanese, const person& to, bool reply) {
    // Greeting.
    if (japanese) {
      out_.put(to.display);
      out_.line(random_.pick(japanese_salutations));
      out_.end_line();
      out_.line(japanese_sentences[0]);
    } else {
      out_.put("Hello ");
      out_.put(to.display);
      out_.line(",");
    }
    out_.end_line();

    if (reply) quoted_block(japanese);

    const std::size_t paragraphs = random_.between(1, 6);
    // The paragraph that gets a long line, in about 5 of 100 messages. Otherwise it equals
    // `paragraphs`, a value that p never reaches, so no second flag is needed.
    const std::size_t long_line_at = random_.percent(5) ? random_.below(paragraphs) : paragraphs;
    for (std::size_t p = 0; p < paragraphs; ++p) {
      const std::size_t lines = random_.between(1, 5);
      for (std::size_t i = 0; i < lines; ++i) {
        // Such a line takes the place of a normal one: about 1 in 100 lines of Japanese mail and 4
        // in 100 of English.
        if (random_.percent(japanese ? 1 : 4)) {
          out_.line(random_.pick(from_like_lines));
          continue;
        }
        sentence(japanese);
        if (random_.percent(japanese ? 40 : 15)) {
          // English sentences need a space between them; Japanese ones end with their own full
          // stop and follow on directly.
          if (!japanese) out_.put(" ");
          sentence(japanese);
        }
        out_.end_line();
      }
      // After the paragraph's normal lines, so that the long line is the last one of its
      // paragraph.
      if (p == long_line_at) long_line(japanese);
      // Paragraphs are parted by a blank line, sometimes by several.
      const std::size_t blanks = random_.percent(88) ? 1 : random_.between(2, 5);
      for (std::size_t i = 0; i < blanks; ++i) out_.end_line();
    }

    // Closing and signature.
    out_.line(japanese ? random_.pick(japanese_closings) : random_.pick(ascii_closings));
    if (random_.percent(60)) {
      out_.end_line();
      out_.line("--");
      out_.line(company);
    }
  }

  // Writes no line end, so callers can put a prefix before it or another sentence after it. Only
  // the chosen side of the condition is evaluated, which makes it one draw in either language.
  void sentence(bool japanese) { out_.put(japanese ? random_.pick(japanese_sentences) : random_.pick(ascii_sentences)); }

  // Two to eight quoted lines, about one in five of them quoted twice, and a blank line after the
  // block.
  void quoted_block(bool japanese) {
    const std::size_t lines = random_.between(2, 8);
    for (std::size_t i = 0; i < lines; ++i) {
      out_.put(random_.percent(20) ? ">> " : "> ");
      sentence(japanese);
      out_.end_line();
    }
    out_.end_line();
  }

  // A line of several KB: a paragraph typed without line breaks, or a long list of addresses.
  void long_line(bool japanese) {
    const std::size_t target = random_.between(2000, 12000);
    // The line is measured by the running total, which a drain in the middle of it does not
    // disturb.
    const std::uint64_t start = out_.written();
    // The check comes before each piece, so the line passes the target by at most one piece: from
    // 5,000 with a target of 2,000 it ends at the first total of 7,000 or more.
    while (out_.written() - start < target) {
      if (japanese) {
        sentence(japanese);
      } else if (random_.percent(50)) {
        sentence(japanese);
        out_.put(" ");
      } else {
        // An English long line mixes sentences and web addresses in about equal number, with a
        // space after each.
        out_.put("http://www.");
        out_.put(random_.pick(domains));
        out_.put("/archive/");
        out_.number(random_.below(1000000), 6);
        out_.put(".html ");
      }
    }
    out_.end_line();
  }

  // Not owned; main() drains and closes it after the last message.
  output& out_;
  random_source random_;
  // The time of the latest message, in minutes since the start of 2001; always below cabinet_span
  // between calls.
  std::uint64_t minutes_ = 0;
  std::uint64_t messages_ = 0;
};

// Reads a decimal number with an optional suffix, for SIZE and the seed alike, so a seed of 2k is
// 2000. `value` is set only on success.
bool parse_number(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  // strtoull() reports a number out of range through errno and does not clear it on success, so an
  // older error would look like a failure here.
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  // `end` still at the start means that there was no digit at all, as in an empty text or a bare
  // "k".
  if (errno != 0 || end == text) return false;
  std::uint64_t scale = 1;
  // `end` points at the first character after the digits. "5M" stops at 'M' and gives 5 *
  // 1,000,000; k may be written in either case, M and G only as capitals.
  switch (*end) {
    case '\0': break;
    case 'k': case 'K': scale = 1000u; ++end; break;
    case 'M': scale = 1000u * 1000u; ++end; break;
    case 'G': scale = 1000u * 1000u * 1000u; ++end; break;
    default: return false;
  }
  // Nothing may follow the suffix: "10kB" stops here at the 'B'.
  if (*end != '\0') return false;
  value = static_cast<std::uint64_t>(parsed) * scale;
  return true;
}

// Returns 2, so that callers can tell a wrong command line from a failed write, which gives 1.
int usage() {
  std::fputs("usage: make_export [--seed N] [--short] SIZE [FILE]\n"
             "  --short: short Japanese mails under ISO-2022-JP labels only\n"
             "  SIZE: bytes, with an optional suffix k, M or G (powers of 1000)\n"
             "  FILE: where to write the export; standard output when absent or \"-\"\n",
             stderr);
  return 2;
}

}  // namespace

// Takes the options in a fixed order, --seed before --short and both before SIZE, then writes
// messages until the total reaches the size.
int main(int argc, char** argv) {
  // A fixed default, so runs without --seed repeat each other as well.
  std::uint64_t seed = 1;
  int arg = 1;
  // Needs an argument after it. A lone "--seed" falls through to the parsing of SIZE, which
  // rejects it and prints the usage.
  if (arg + 1 < argc && std::strcmp(argv[arg], "--seed") == 0) {
    if (!parse_number(argv[arg + 1], seed)) return usage();
    arg += 2;
  }
  bool short_mails = false;
  if (arg < argc && std::strcmp(argv[arg], "--short") == 0) {
    short_mails = true;
    ++arg;
  }
  std::uint64_t size = 0;
  // The count is checked first, so argv is not read past its end when SIZE is absent.
  if (arg >= argc || !parse_number(argv[arg], size)) return usage();
  ++arg;
  int fd = STDOUT_FILENO;
  if (arg < argc && std::strcmp(argv[arg], "-") != 0) {
    // An existing file is emptied, a new one is created; writing then starts at the beginning.
    fd = ::open(argv[arg], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::fprintf(stderr, "make_export: %s: %s\n", argv[arg], std::strerror(errno));
      return 1;
    }
    ++arg;
  }
  if (arg < argc) return usage();

  // The object contains its buffer of 1 MiB; static storage keeps that off the stack.
  static output out(fd);
  export_writer writer(out, seed);
  // For a size of 0 even the preamble is left out. Otherwise the loop checks the total between
  // messages only, so the export always ends with a complete message and may be somewhat larger
  // than asked for.
  if (size > 0) {
    writer.preamble();
    while (out.written() < size) short_mails ? writer.short_message() : writer.message();
  }
  // Must come before the close: up to a full buffer is still waiting, and a small export has not
  // been written at all until now.
  out.drain();
  // Some file systems report a failed write only at close, so the result counts. Standard output
  // was not opened here and is left open.
  if (fd != STDOUT_FILENO && ::close(fd) != 0) {
    std::fprintf(stderr, "make_export: close failed: %s\n", std::strerror(errno));
    return 1;
  }
  // Goes to standard error because standard output may be carrying the export itself.
  std::fprintf(stderr, "make_export: %llu messages, %llu bytes\n", static_cast<unsigned long long>(writer.messages()),
               static_cast<unsigned long long>(out.written()));
  return 0;
}
