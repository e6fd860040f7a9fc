#!/usr/bin/env python3
# The mailbox as its users see it: each export converted by the program, then read back through Thunderbird itself.
"""usage: thunderbird_test.py [emulator...] program

Every shape in SHAPES is an export the program converts; the mailbox goes
into one Thunderbird profile as a Local Folders folder of its own. The
places the docs tell users to copy from.txt to (ROUTES: Local Folders, and a
feed account's folder for users without a mail account, the file keeping its
.txt name) get mailboxes too. One Thunderbird, started under Xvfb, indexes
every folder and is read over its Marionette protocol: the folder's count,
and for each message its subject, sender, date and text, as Thunderbird
decodes them. Each must be what the shape says must show.

Exit status 0 when every shape shows as it must, 1 when one does not or
Thunderbird could not be read, 77 (skipped) when Thunderbird or Xvfb is not
installed, except with CI=true, where that fails too.
"""

import base64
import email.utils
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

SKIPPED = 77
# The most the whole test may take: starting Thunderbird, indexing every folder, reading every message.
TIME_LIMIT = float(os.environ.get("THUNDERBIRD_TEST_TIME_LIMIT", "180"))

TESTS_DIR = Path(__file__).resolve().parent
SOURCE_DIR = TESTS_DIR.parent


class Problem(Exception):
    """A plain message that ends the test with a failure."""


# ---------------------------------------------------------------------------
# Exports made by hand: the client's layout, in Shift_JIS, CR LF.

MARKER = "受信メール"
SEPARATOR = "-" * 80


def sjis(text):
    return text.encode("shift_jis")


def encoded_word(text):
    """One RFC 2047 encoded word of `text` in Shift_JIS."""
    return "=?Shift_JIS?B?" + base64.b64encode(sjis(text)).decode("ascii") + "?="


@dataclass
class Mail:
    """One message of an export: its block's lines and its text (mail header, blank line, body)."""

    block: list
    text: bytes


def export(*mails):
    """The export file's bytes: its opening lines, then each message with its marker, block and text."""
    lines = [sjis("Nifty Manager キャビネット「仕事」\r\n書き出し日時: 2003/12/20 21:15\r\n\r\n")]
    for mail in mails:
        lines.append(sjis(MARKER + "\r\n" + "".join(line + "\r\n" for line in mail.block) + "\r\n"))
        lines.append(mail.text)
        lines.append(sjis("\r\n" + SEPARATOR + "\r\n"))
    return b"".join(lines)


def text(*lines):
    """A message's text from lines of str (written in Shift_JIS) or bytes (as they are), each ending CR LF."""
    return b"".join((line if isinstance(line, bytes) else sjis(line)) + b"\r\n" for line in lines)


# ---------------------------------------------------------------------------
# What must show.


@dataclass
class Shown:
    """What Thunderbird must show of one message: its subject, its sender, its
    date (any form email.utils reads) and a part of its text that shows it was
    decoded right. The text must also hold no U+FFFD."""

    subject: str
    sender: str
    date: str
    text_part: str


@dataclass
class Shape:
    """An export and what its folder must show: one entry per message, in file order (the count is their number)."""

    name: str
    export: bytes
    shown: list = field(default_factory=list)


# An ordinary message that opens each hand-made export, so that a message run
# into the one before shows as a count one short and a text that is not its own.
OPENER = Mail(
    block=["差出人: 佐藤 花子 <hanako.sato@example.jp>", "件名: Opening", "日付: 2003/12/01 09:00"],
    text=text(
        "From: hanako.sato@example.jp",
        "Subject: Opening",
        "Date: Mon, 1 Dec 2003 09:00:00 +0900",
        "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=us-ascii",
        "",
        "The opening message.",
    ),
)
OPENER_SHOWN = Shown("Opening", "hanako.sato@example.jp", "Mon, 1 Dec 2003 09:00:00 +0900", "The opening message.")


def hand_made(name, mail, shown):
    return Shape(name, export(OPENER, mail), [OPENER_SHOWN, shown])


def bundled_example():
    """examples/nif.txt: the subjects and texts of tests/fixtures/example-texts.json, the senders and dates of its headers."""
    with open(TESTS_DIR / "fixtures" / "example-texts.json", encoding="utf-8") as fixture:
        texts = json.load(fixture)
    senders_and_dates = [
        ("山田 太郎 <taro.yamada@example.jp>", "Sat, 5 Apr 2003 10:23:45 +0900"),
        ("John Smith <john@example.com>", "Mon, 7 Apr 2003 18:02:10 +0900"),
        # No Date: and no Received: field: the Date: that the block's 日付 gives it.
        ("鈴木 一郎 <ichiro@example.ne.jp>", "Mon, 1 Dec 2003 09:41:00 +0900"),
        ("jiro.kimura@example.co.jp", "Wed, 10 Dec 2003 14:05:10 +0900"),
        ("佐藤 花子 <hanako.sato@example.jp>", "Fri, 19 Dec 2003 17:30:00 +0900"),
    ]
    if len(texts) != len(senders_and_dates):
        raise Problem(f"example-texts.json has {len(texts)} messages, this test knows {len(senders_and_dates)}")
    shown = [
        # The text part: the body's longest line, as the fixture holds it.
        Shown(t["subject"], sender, date, max(t["body"].split("\n"), key=len))
        for t, (sender, date) in zip(texts, senders_and_dates)
    ]
    return Shape("example", (SOURCE_DIR / "examples" / "nif.txt").read_bytes(), shown)


def iso_2022_jp_label_over_shift_jis():
    """A header that declares ISO-2022-JP over a Shift_JIS body: the converter makes the label true."""
    return hand_made(
        "iso_2022_jp_label",
        Mail(
            ["差出人: 山田 太郎 <taro@example.jp>", "件名: 会議の件", "日付: 2003/04/05 10:23"],
            text(
                "From: " + encoded_word("山田 太郎") + " <taro@example.jp>",
                "Subject: " + encoded_word("会議の件"),
                "Date: Sat, 5 Apr 2003 10:23:45 +0900",
                "MIME-Version: 1.0",
                "Content-Type: text/plain; charset=ISO-2022-JP",
                "Content-Transfer-Encoding: 7bit",
                "",
                "来週の会議は火曜日の午後二時からです。",
            ),
        ),
        Shown("会議の件", "山田 太郎 <taro@example.jp>", "Sat, 5 Apr 2003 10:23:45 +0900", "来週の会議は火曜日の午後二時からです。"),
    )


def no_mime_fields_raw_subject():
    """A header without MIME fields whose Subject is raw Shift_JIS: the converter adds a Shift_JIS label."""
    return hand_made(
        "raw_shift_jis_subject",
        Mail(
            ["差出人: jiro@example.co.jp", "件名: 予約表について", "日付: 2003/12/10 14:05"],
            text(
                "From: jiro@example.co.jp",
                "Subject: 予約表について",
                "Date: Wed, 10 Dec 2003 14:05:10 +0900",
                "",
                "第二会議室、午前十時からです。ｶﾀｶﾅ",
            ),
        ),
        Shown("予約表について", "jiro@example.co.jp", "Wed, 10 Dec 2003 14:05:10 +0900", "第二会議室、午前十時からです。ｶﾀｶﾅ"),
    )


def quoted_from_lines():
    """Body lines that begin with "From " and ">From ", one of them followed by header fields: quoted in
    the mailbox, so that no reader starts a message there, and shown unquoted by Thunderbird."""
    return hand_made(
        "from_lines_in_body",
        Mail(
            ["差出人: John Smith <john@example.com>", "件名: Trip report", "日付: 2003/04/07 18:02"],
            text(
                "From: John Smith <john@example.com>",
                "Subject: Trip report",
                "Date: Mon, 7 Apr 2003 18:02:10 +0900",
                "MIME-Version: 1.0",
                "Content-Type: text/plain; charset=us-ascii",
                "",
                "Hello,",
                "From what I saw in Osaka, the office is ready.",
                ">From the minutes: the move is on the 20th.",
                "The mail I was sent, as it came:",
                # A From_ line and fields: unquoted, a mail reader would start a message here.
                "From taro@example.jp Sat Apr  5 01:24:02 2003",
                "Subject: The office",
                "Date: Sat, 5 Apr 2003 10:23:45 +0900",
                "",
                "Regards",
            ),
        ),
        Shown(
            "Trip report",
            "John Smith <john@example.com>",
            "Mon, 7 Apr 2003 18:02:10 +0900",
            "From what I saw in Osaka, the office is ready.\n>From the minutes: the move is on the 20th.\n"
            "The mail I was sent, as it came:\nFrom taro@example.jp Sat Apr  5 01:24:02 2003\nSubject: The office\n",
        ),
    )


def encoded_display_name():
    """A header of Date:, From: with a Shift_JIS encoded-word display name, and an encoded Subject."""
    return hand_made(
        "encoded_display_name",
        Mail(
            ["差出人: 鈴木 一郎 <ichiro@example.ne.jp>", "件名: 写真を送ります", "日付: 2003/12/01 09:41"],
            text(
                "Date: Mon, 1 Dec 2003 09:41:00 +0900",
                "From: " + encoded_word("鈴木 一郎") + " <ichiro@example.ne.jp>",
                "Subject: " + encoded_word("写真を送ります"),
                "",
                "写真ありがとうございました。",
            ),
        ),
        Shown("写真を送ります", "鈴木 一郎 <ichiro@example.ne.jp>", "Mon, 1 Dec 2003 09:41:00 +0900", "写真ありがとうございました。"),
    )


def folded_encoded_words():
    """A header whose Subject and sender's name are runs of encoded words over several lines."""
    subject = ["来週の会議は火曜日の午後二時から", "です。資料は前日までにお送りします。ｶﾅ"]
    return hand_made(
        "folded_encoded_words",
        Mail(
            ["差出人: 佐藤, 花子 <hanako.sato@example.jp>", "件名: x", "日付: 2003/12/01 09:41"],
            text(
                "From: " + encoded_word("佐藤, 花子") + "\r\n " + encoded_word("(営業部)") + " <hanako.sato@example.jp>",
                "Subject: " + "\r\n ".join(encoded_word(part) for part in subject),
                "Date: Mon, 1 Dec 2003 09:41:00 +0900",
                "",
                "写真ありがとうございました。",
            ),
        ),
        Shown("".join(subject), "佐藤, 花子(営業部) <hanako.sato@example.jp>", "Mon, 1 Dec 2003 09:41:00 +0900", "写真ありがとうございました。"),
    )


# The block of the shapes below whose text lacks what Thunderbird shows: the
# converter writes it into the header from here.
MEETING_BLOCK = ["差出人: 山田 太郎 <taro@example.jp>", "宛先: hanako@example.ne.jp", "件名: 会議の件", "日付: 2003/04/05 10:23"]
MEETING_SHOWN = Shown("会議の件", "山田 太郎 <taro@example.jp>", "Sat, 5 Apr 2003 10:23:00 +0900", "来週の会議は火曜日の午後二時からです。")


def no_mail_header():
    """A text that is the body alone: it gets a header made from the export's block."""
    return hand_made("no_mail_header", Mail(MEETING_BLOCK, text("来週の会議は火曜日の午後二時からです。", "よろしく")), MEETING_SHOWN)


def no_mail_header_after_a_blank_line():
    """A text that begins with a blank line, then the body: that blank line ends the header made for it."""
    return hand_made(
        "blank_line_first", Mail(MEETING_BLOCK, text("", "来週の会議は火曜日の午後二時からです。")), MEETING_SHOWN
    )


def field_lines_into_body_text():
    """A first line with a colon that runs straight into body text: no header, the block's instead."""
    return hand_made(
        "url_first_line",
        Mail(MEETING_BLOCK, text("http://www.example.jp/kaigi/", "来週の会議は火曜日の午後二時からです。")),
        MEETING_SHOWN,
    )


def header_of_one_field():
    """A mail header of Message-ID alone: the block gives From, To, Subject and Date."""
    return hand_made(
        "one_field_header",
        Mail(MEETING_BLOCK, text("Message-ID: <20030405102300.1@example.jp>", "", "来週の会議は火曜日の午後二時からです。")),
        MEETING_SHOWN,
    )


def header_missing_sender_subject_date():
    """A header with To and MIME fields but no From, Subject or Date: the block gives the three."""
    return hand_made(
        "missing_from_subject_date",
        Mail(
            MEETING_BLOCK,
            text(
                "To: hanako@example.ne.jp",
                "MIME-Version: 1.0",
                "Content-Type: text/plain; charset=ISO-2022-JP",
                "",
                "来週の会議は火曜日の午後二時からです。",
            ),
        ),
        MEETING_SHOWN,
    )


def multipart_parts():
    """A multipart message with a raw Shift_JIS Subject, a Shift_JIS text part under an ISO-2022-JP
    label and an attachment: the top-level Content-Type gets a charset, the text part a true label."""
    return hand_made(
        "multipart_parts",
        Mail(
            ["差出人: 山田 太郎 <taro@example.jp>", "件名: 資料の件", "日付: 2003/04/05 10:23"],
            text(
                "From: taro@example.jp",
                "Subject: 資料の件",
                "Date: Sat, 5 Apr 2003 10:23:45 +0900",
                "MIME-Version: 1.0",
                'Content-Type: multipart/mixed; boundary="=_part"',
                "",
                "This is a multi-part message in MIME format.",
                "--=_part",
                "Content-Type: text/plain; charset=ISO-2022-JP",
                "Content-Transfer-Encoding: 7bit",
                "",
                "資料を添付します。ご確認ください。ｶﾀｶﾅ",
                "--=_part",
                'Content-Type: application/octet-stream; name="a.bin"',
                "Content-Transfer-Encoding: base64",
                'Content-Disposition: attachment; filename="a.bin"',
                "",
                "AAECAwQ=",
                "--=_part--",
            ),
        ),
        Shown("資料の件", "taro@example.jp", "Sat, 5 Apr 2003 10:23:45 +0900", "資料を添付します。ご確認ください。ｶﾀｶﾅ"),
    )


# One entry per shape: each gets its function above and a line here.
SHAPES = [
    bundled_example,
    iso_2022_jp_label_over_shift_jis,
    no_mime_fields_raw_subject,
    quoted_from_lines,
    encoded_display_name,
    folded_encoded_words,
    no_mail_header,
    no_mail_header_after_a_blank_line,
    field_lines_into_body_text,
    header_of_one_field,
    header_missing_sender_subject_date,
    multipart_parts,
]


# Where the docs tell users to copy from.txt, with its .txt name, before they
# start Thunderbird: (account, file name, the shape whose mailbox goes there).
# A second cabinet's file gets a name of its own.
ROUTES = [
    ("Local Folders", "from.txt", "example"),
    ("Feeds", "from.txt", "example"),
    ("Feeds", "仕事.txt", "iso_2022_jp_label"),
]
# The accounts' folders in the profile, and how Thunderbird finds their servers: (host name, type).
ACCOUNTS = {"Local Folders": ("Local Folders", "none"), "Feeds": ("Feeds", "rss")}


# ---------------------------------------------------------------------------
# Converting each export with the program.


def convert(program, shape, folder):
    """Runs the program on the shape's export in a folder of its own; returns the mailbox's bytes."""
    folder.mkdir()
    (folder / "nif.txt").write_bytes(shape.export)
    result = subprocess.run(program, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    if result.returncode != 0:
        raise Problem(f"{shape.name}: the program exited with {result.returncode}: {result.stderr!r}")
    return (folder / "from.txt").read_bytes()


# ---------------------------------------------------------------------------
# Thunderbird under Xvfb, with a profile that opens Local Folders and a feed
# account (as File > New > Feed Account makes one) without a wizard.


def profile_prefs(profile):
    prefs = {
        "mail.accountmanager.accounts": "account1,account2",
        "mail.accountmanager.localfoldersserver": "server1",
        "mail.account.account1.server": "server1",
        "mail.account.account2.server": "server2",
        "mail.server.server2.name": "Blogs & News Feeds",
        "mail.provider.suppress_dialog_on_startup": True,
        "mailnews.start_page.enabled": False,
        "mail.rights.version": 1,
        "mail.shell.checkDefaultClient": False,
        "mail.winsearch.firstRunDone": True,
        "app.update.disabledForTesting": True,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        # Marionette takes a free port itself and writes it to MarionetteActivePort in the profile.
        "marionette.port": 0,
    }
    for server, folder in (("server1", "Local Folders"), ("server2", "Feeds")):
        host, kind = ACCOUNTS[folder]
        prefs[f"mail.server.{server}.directory"] = str(profile / "Mail" / folder)
        prefs[f"mail.server.{server}.directory-rel"] = f"[ProfD]Mail/{folder}"
        prefs[f"mail.server.{server}.hostname"] = host
        prefs.setdefault(f"mail.server.{server}.name", folder)
        prefs[f"mail.server.{server}.type"] = kind
        prefs[f"mail.server.{server}.userName"] = "nobody"
        prefs[f"mail.server.{server}.storeContractID"] = "@mozilla.org/msgstore/berkeleystore;1"
    return "".join(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in prefs.items())


def start_xvfb(deadline, log):
    """Xvfb on a display it picks free itself (-displayfd); returns the process and the display."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=[write_end],
        stdin=subprocess.DEVNULL,
        stdout=log,
        stderr=log,
    )
    os.close(write_end)
    number = b""
    try:
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                wait_readable(pipe.fileno(), deadline, "Xvfb did not start")
                chunk = pipe.read(16)
                if not chunk:
                    raise Problem(f"Xvfb ended without a display (exit status {xvfb.poll()})")
                number += chunk
    except Problem:
        xvfb.kill()
        xvfb.wait()
        raise
    return xvfb, ":" + number.decode().strip()


def wait_readable(fd, deadline, what):
    left = deadline - time.monotonic()
    if left <= 0 or not select.select([fd], [], [], left)[0]:
        raise Problem(f"{what} within {TIME_LIMIT:g} s")


def wait_for_port(profile, thunderbird, deadline):
    """The port Marionette listens on, from the file it writes into the profile."""
    port_file = profile / "MarionetteActivePort"
    while time.monotonic() < deadline:
        if thunderbird.poll() is not None:
            raise Problem(f"Thunderbird ended with status {thunderbird.returncode} before it listened for Marionette")
        if port_file.exists():
            content = port_file.read_text().strip()
            if content.isdigit():
                return int(content)
        time.sleep(0.1)
    raise Problem(f"Thunderbird did not listen for Marionette within {TIME_LIMIT:g} s")


# ---------------------------------------------------------------------------
# The Marionette protocol: "LENGTH:JSON" messages over TCP, the server greeting first.


class Marionette:
    def __init__(self, port, deadline):
        self.deadline = deadline
        self.next_id = 0
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=self.left())
        self.buffer = b""
        greeting = self.receive()
        if not isinstance(greeting, dict) or greeting.get("marionetteProtocol") != 3:
            raise Problem(f"Marionette greeted with {greeting!r}, not protocol 3")

    def left(self):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise Problem(f"Thunderbird did not answer within {TIME_LIMIT:g} s")
        return left

    def receive(self):
        while True:
            head, colon, rest = self.buffer.partition(b":")
            if colon and len(rest) >= int(head):
                size = int(head)
                self.buffer = rest[size:]
                return json.loads(rest[:size])
            self.sock.settimeout(self.left())
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                raise Problem(f"Thunderbird did not answer within {TIME_LIMIT:g} s") from None
            if not chunk:
                raise Problem("Thunderbird closed the Marionette connection")
            self.buffer += chunk

    def command(self, name, params=None):
        self.next_id += 1
        body = json.dumps([0, self.next_id, name, params or {}]).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body)
        while True:
            reply = self.receive()
            if reply[0] == 1 and reply[1] == self.next_id:
                break
        _, _, error, result = reply
        if error:
            raise Problem(f"Marionette {name} failed: {error.get('error')}: {error.get('message')}")
        return result


# Privileged JavaScript run in Thunderbird's chrome context. It finds its
# modules in the application's omni.ja by name, since their paths change
# between versions, and throws a plain message for anything this version no
# longer offers. It takes [key, account's host name, its type, folder name] for
# each folder and resolves with each key's count and messages in file order.
READ_FOLDERS = r"""
const [folders, done] = [arguments[0], arguments[arguments.length - 1]];
const missing = what => { throw new Error("this Thunderbird version has no " + what); };

// The module of the omni.ja files that exports `symbol`, found by its file name.
function findModule(fileName, symbol) {
  const tried = [];
  for (const [key, base] of [["XCurProcD", "resource:///"], ["GreD", "resource://gre/"]]) {
    const jar = Services.dirsvc.get(key, Ci.nsIFile);
    jar.append("omni.ja");
    if (!jar.exists()) continue;
    const reader = Cc["@mozilla.org/libjar/zip-reader;1"].createInstance(Ci.nsIZipReader);
    reader.open(jar);
    try {
      for (const entry of reader.findEntries("*/" + fileName)) {
        const url = base + entry;
        tried.push(url);
        let module;
        try { module = ChromeUtils.importESModule(url); } catch (e) { continue; }
        if (symbol in module) return module[symbol];
      }
    } finally {
      reader.close();
    }
  }
  missing(`module ${fileName} exporting ${symbol} (tried: ${tried.join(", ") || "none"})`);
}

function need(object, member, what) {
  if (object == null || !(member in object)) missing(what);
  return object[member];
}

// Indexes a folder from its mailbox, waiting for the parse to end.
function index(folder) {
  return new Promise((resolve, reject) => {
    const local = folder.QueryInterface(need(Ci, "nsIMsgLocalMailFolder", "nsIMsgLocalMailFolder"));
    need(local, "getDatabaseWithReparse", "nsIMsgLocalMailFolder.getDatabaseWithReparse");
    const listener = {
      QueryInterface: ChromeUtils.generateQI(["nsIUrlListener"]),
      OnStartRunningUrl() {},
      OnStopRunningUrl(url, status) {
        if (Components.isSuccessCode(status)) resolve();
        else reject(new Error(`indexing ${folder.prettyName} failed: 0x${(status >>> 0).toString(16)}`));
      },
    };
    try {
      local.getDatabaseWithReparse(listener, null);
      resolve();  // the index was already up to date
    } catch (e) {
      if (e.result != Cr.NS_ERROR_NOT_INITIALIZED) reject(e);  // else parsing, the listener follows
    }
  });
}

// The body as Thunderbird decodes it for display, as plain text.
function bodyText(MsgHdrToMimeMessage, hdr, folder) {
  return new Promise((resolve, reject) => {
    MsgHdrToMimeMessage(hdr, null, (h, mime) => {
      if (!mime) { reject(new Error("no MIME message for " + hdr.messageKey)); return; }
      if (typeof mime.coerceBodyToPlaintext != "function") { reject(new Error("this Thunderbird version has no MimeMessage.coerceBodyToPlaintext")); return; }
      resolve(mime.coerceBodyToPlaintext(folder));
    }, true, { saneBodySize: true });
  });
}

(async () => {
  const MailServices = findModule("MailServices.sys.mjs", "MailServices");
  const MsgHdrToMimeMessage = findModule("MimeMessage.sys.mjs", "MsgHdrToMimeMessage");
  const accounts = need(MailServices, "accounts", "MailServices.accounts");
  need(accounts, "findServer", "MailServices.accounts.findServer");
  const window = Services.wm.getMostRecentWindow("mail:3pane") || missing("mail:3pane window");
  const about3Pane = need(need(window, "gTabmail", "gTabmail"), "currentAbout3Pane", "gTabmail.currentAbout3Pane");
  need(about3Pane, "displayFolder", "about:3pane's displayFolder");
  const result = {};
  for (const [key, host, type, name] of folders) {
    const server = accounts.findServer("nobody", host, type);
    if (!server) throw new Error(`Thunderbird has no account ${host} of type ${type}`);
    const root = server.rootFolder;
    if (!root.containsChildNamed(name)) throw new Error(`${host} shows no folder ${name}`);
    const folder = root.getChildNamed(name);
    await index(folder);
    const messages = [];
    for (const hdr of need(folder, "messages", "nsIMsgFolder.messages")) {
      for (const member of ["mime2DecodedSubject", "mime2DecodedAuthor", "date", "flags", "storeToken"]) {
        need(hdr, member, "nsIMsgDBHdr." + member);
      }
      // The list shows a subject that began with "Re: " with that prefix again (it is kept as a flag).
      const re = hdr.flags & need(Ci.nsMsgMessageFlags, "HasRe", "nsMsgMessageFlags.HasRe") ? "Re: " : "";
      messages.push({
        offset: Number(hdr.storeToken),
        subject: re + hdr.mime2DecodedSubject,
        sender: hdr.mime2DecodedAuthor,
        date: hdr.date / 1e6,
        text: await bodyText(MsgHdrToMimeMessage, hdr, folder),
      });
    }
    messages.sort((a, b) => a.offset - b.offset);
    const count = folder.getTotalMessages(false);
    // The folder shown in the window: each message's row of the list, as a person sees it.
    about3Pane.displayFolder(folder);
    let view;
    while (!(view = about3Pane.gDBView) || view.viewFolder != folder || view.rowCount < count) {
      await new Promise(wake => window.setTimeout(wake, 20));
    }
    need(view, "cellTextForColumn", "nsIMsgDBView.cellTextForColumn");
    for (let row = 0; row < view.rowCount; row++) {
      const offset = Number(view.getMsgHdrAt(row).storeToken);
      const message = messages.find(m => m.offset == offset);
      if (message) {
        message.listSubject = view.cellTextForColumn(row, "subjectCol");
        message.listSender = view.cellTextForColumn(row, "senderCol");
      }
    }
    result[key] = { count, messages };
  }
  return result;
})().then(result => done({ result }), e => done({ error: String(e && e.message || e) + (e && e.stack ? "\n" + e.stack : "") }));
"""


def read_through_thunderbird(profile, home, folders, deadline, log):
    xvfb, display = start_xvfb(deadline, log)
    thunderbird = None
    quitting = False
    try:
        env = dict(os.environ, HOME=str(home), DISPLAY=display, MOZ_CRASHREPORTER_DISABLE="1", XDG_RUNTIME_DIR=str(home))
        env.pop("WAYLAND_DISPLAY", None)
        thunderbird = subprocess.Popen(
            ["thunderbird", "--profile", str(profile), "--no-remote", "--marionette", "--remote-allow-system-access"],
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=log,
            start_new_session=True,
        )
        port = wait_for_port(profile, thunderbird, deadline)
        marionette = Marionette(port, deadline)
        marionette.command("WebDriver:NewSession", {"capabilities": {}})
        marionette.command("Marionette:SetContext", {"value": "chrome"})
        script_ms = max(1, int((deadline - time.monotonic()) * 1000))
        marionette.command("WebDriver:SetTimeouts", {"script": script_ms})
        answer = marionette.command("WebDriver:ExecuteAsyncScript", {"script": READ_FOLDERS, "args": [folders]})
        value = answer.get("value") if isinstance(answer, dict) else None
        if not isinstance(value, dict) or ("result" not in value and "error" not in value):
            raise Problem(f"Thunderbird answered {answer!r}")
        if "error" in value:
            raise Problem("reading the folders in Thunderbird failed: " + value["error"])
        try:
            marionette.command("Marionette:Quit", {"flags": ["eForceQuit"]})
            quitting = True
        except Problem:
            pass
        return value["result"]
    finally:
        # Thunderbird and whatever it started, in the session of its own it was given.
        if thunderbird is not None:
            try:
                thunderbird.wait(timeout=10 if quitting else 0)
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(thunderbird.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            thunderbird.wait()
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()


# ---------------------------------------------------------------------------
# Comparing what showed with what must show.


def instant(date):
    return email.utils.parsedate_to_datetime(date).timestamp()


def utc(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(seconds))


def check(shape, shown):
    """The problems of one shape's folder, and a report of what showed."""
    problems, report = [], []
    messages = shown["messages"]
    if shown["count"] != len(shape.shown) or len(messages) != len(shape.shown):
        problems.append(f"the folder counts {shown['count']} messages ({len(messages)} listed), {len(shape.shown)} expected")
    for number, (got, want) in enumerate(zip(messages, shape.shown), 1):
        body = got["text"].replace("\r\n", "\n")
        report.append(f"  {number}: {got['subject']!r} from {got['sender']!r} at {utc(got['date'])}")
        where = f"message {number}"
        if got["subject"] != want.subject:
            problems.append(f"{where}: subject {got['subject']!r}, expected {want.subject!r}")
        if got["sender"] != want.sender:
            problems.append(f"{where}: sender {got['sender']!r}, expected {want.sender!r}")
        for column, value, wanted in (("subject", got.get("listSubject"), want.subject), ("sender", got.get("listSender"), want.sender)):
            if value != wanted:
                problems.append(f"{where}: the list's {column} column shows {value!r}, expected {wanted!r}")
        if got["date"] != instant(want.date):
            problems.append(f"{where}: date {utc(got['date'])}, expected {utc(instant(want.date))} ({want.date})")
        if want.text_part not in body:
            problems.append(f"{where}: the text does not hold {want.text_part!r}: {body[:300]!r}")
        if "\ufffd" in body:
            problems.append(f"{where}: U+FFFD in the text: {body[:300]!r}")
    return problems, report


def missing_tools():
    return [tool for tool in ("thunderbird", "Xvfb") if shutil.which(tool) is None]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    program = argv[1:]
    program[-1] = str(Path(program[-1]).resolve())
    missing = missing_tools()
    if missing:
        if os.environ.get("CI") == "true":
            print(f"FAIL: {' and '.join(missing)} not installed")
            return 1
        print(f"skip: {' and '.join(missing)} not installed")
        return SKIPPED

    started = time.monotonic()
    deadline = started + TIME_LIMIT
    with tempfile.TemporaryDirectory(prefix="cabinet2mbox-thunderbird.") as scratch:
        scratch = Path(scratch)
        profile, home = scratch / "profile", scratch / "home"
        for account in ACCOUNTS:
            (profile / "Mail" / account).mkdir(parents=True)
        home.mkdir()
        (profile / "user.js").write_text(profile_prefs(profile))
        try:
            shapes = [make() for make in SHAPES]
            mailboxes = {shape.name: convert(program, shape, scratch / ("export-" + shape.name)) for shape in shapes}
            # Each shape as a Local Folders folder of its name, then the routes: (what it is called here, the shape).
            checks = [(shape.name, shape) for shape in shapes]
            for shape in shapes:
                (profile / "Mail" / "Local Folders" / shape.name).write_bytes(mailboxes[shape.name])
            folders = [[shape.name, *ACCOUNTS["Local Folders"], shape.name] for shape in shapes]
            for account, file_name, shape_name in ROUTES:
                (profile / "Mail" / account / file_name).write_bytes(mailboxes[shape_name])
                key = f"{account}/{file_name}"
                checks.append((key, next(shape for shape in shapes if shape.name == shape_name)))
                folders.append([key, *ACCOUNTS[account], file_name])
            with open(scratch / "thunderbird.log", "wb") as log:
                shown = read_through_thunderbird(profile, home, folders, deadline, log)
        except Problem as problem:
            print(f"FAIL: {problem}")
            log_text = (scratch / "thunderbird.log").read_bytes() if (scratch / "thunderbird.log").exists() else b""
            if log_text:
                print("Thunderbird's output:\n" + log_text.decode(errors="replace")[-3000:])
            return 1

        failed = 0
        for key, shape in checks:
            problems, report = check(shape, shown[key])
            print(("ok   " if not problems else "FAIL ") + key)
            for line in report:
                print(line)
            for problem in problems:
                print("  - " + problem)
            failed += bool(problems)
    print(f"{len(checks) - failed} passed, {failed} failed, in {time.monotonic() - started:.1f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
