/*
 * Feeds terminal bytes to a KeyDecoder and checks which keys come out, with time passing only when
 * a test calls elapse. Most tests are tables of bytes and expected keys, run through decode on a
 * fresh decoder with the bytes split into reads in several ways. The rest drive a decoder step by
 * step, because they turn on when an unfinished sequence settles, what msToDeadline reports, or
 * what is dropped. feed adds bytes, elapse lets a pending Esc settle, and take removes finished
 * keys, so the order of these calls is part of what is tested.
 */
#include "platform/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zephyra {
namespace {

// Extended keys carry a scan code and character keys a character code. The two helpers keep them
// apart, so a scan code can't pass for a letter in the tables.
constexpr Key ext(std::uint8_t scanCode) {
    return Key::extended(scanCode);
}
constexpr Key ch(std::uint8_t code) {
    return Key::character(code);
}

// Empties the decoder's queue, so a second call returns just the keys that settled in between.
// Bytes of an unfinished sequence stay in the decoder.
std::vector<Key> takeAll(KeyDecoder& decoder) {
    std::vector<Key> keys;
    while (decoder.hasKey())
        keys.push_back(decoder.take());
    return keys;
}

// How the bytes of one case reach the decoder: as one read, one read per byte, or one read per
// byte with a few milliseconds between them (still well inside the Esc timeout).
enum class Feeding { Whole, ByteByByte, ByteByByteWithPauses };

std::vector<Key> decode(std::string_view bytes, Feeding feeding) {
    KeyDecoder decoder;
    if (feeding == Feeding::Whole) {
        decoder.feed(bytes);
    } else {
        for (const char c : bytes) {
            // The view covers the loop's own copy of one byte, which is gone on the next turn; the
            // decoder has to keep for itself what it needs of a sequence.
            decoder.feed(std::string_view(&c, 1));
            // 3 ms must stay below the Esc timeout, or an arrow key sent byte by byte would turn
            // into Esc and letters.
            if (feeding == Feeding::ByteByByteWithPauses) decoder.elapse(3);
        }
    }
    decoder.elapse(KeyDecoder::escTimeoutMs);  // let a trailing lone ESC settle
    return takeAll(decoder);
}

// bytes is a std::string and not a C string, so that a case can hold a NUL byte.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
};

// Every case decodes the same however its bytes are split into reads.
void expectAllFeedings(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (const Feeding feeding :
             {Feeding::Whole, Feeding::ByteByByte, Feeding::ByteByByteWithPauses}) {
            // The number in the message is the position in Feeding: 0 whole, 1 byte by byte, 2
            // with pauses.
            EXPECT_EQ(decode(c.bytes, feeding), c.keys)
                << c.name << " (feeding " << static_cast<int>(feeding) << ")";
        }
    }
}

TEST(KeyDecoder, DecodesTheKeysOfXterm) {
    // Modifiers are dropped: Ctrl+Up, with its extra 1;5, gives the same key as Up. The keypad
    // codes lie 0x40 above their characters: w is 0x77 and gives 0x37, which is 7, and M is 0x4D
    // and gives 0x0D, Enter.
    expectAllFeedings({
        {"Up", "\x1b[A", {ext(scan::Up)}},
        {"Down", "\x1b[B", {ext(scan::Down)}},
        {"Right", "\x1b[C", {ext(scan::Right)}},
        {"Left", "\x1b[D", {ext(scan::Left)}},
        {"Home", "\x1b[H", {ext(scan::Home)}},
        {"End", "\x1b[F", {ext(scan::End)}},
        {"application Up", "\x1bOA", {ext(scan::Up)}},
        {"application Down", "\x1bOB", {ext(scan::Down)}},
        {"application Right", "\x1bOC", {ext(scan::Right)}},
        {"application Left", "\x1bOD", {ext(scan::Left)}},
        {"application Home", "\x1bOH", {ext(scan::Home)}},
        {"application End", "\x1bOF", {ext(scan::End)}},
        {"F1", "\x1bOP", {ext(scan::F1)}},
        {"F2", "\x1bOQ", {ext(scan::F2)}},
        {"F3", "\x1bOR", {ext(scan::F3)}},
        {"F4", "\x1bOS", {ext(scan::F4)}},
        {"F5", "\x1b[15~", {ext(scan::F5)}},
        {"F6", "\x1b[17~", {ext(scan::F6)}},
        {"F7", "\x1b[18~", {ext(scan::F7)}},
        {"F8", "\x1b[19~", {ext(scan::F8)}},
        {"F9", "\x1b[20~", {ext(scan::F9)}},
        {"F10", "\x1b[21~", {ext(scan::F10)}},
        {"F11", "\x1b[23~", {ext(scan::F11)}},
        {"F12", "\x1b[24~", {ext(scan::F12)}},
        {"Ins", "\x1b[2~", {ext(scan::Ins)}},
        {"Del", "\x1b[3~", {ext(scan::Del)}},
        {"PgUp", "\x1b[5~", {ext(scan::PgUp)}},
        {"PgDn", "\x1b[6~", {ext(scan::PgDn)}},
        {"Ctrl+Up", "\x1b[1;5A", {ext(scan::Up)}},
        {"Shift+Down", "\x1b[1;2B", {ext(scan::Down)}},
        {"Ctrl+End", "\x1b[1;5F", {ext(scan::End)}},
        {"Shift+F1", "\x1b[1;2P", {ext(scan::F1)}},
        {"Ctrl+F4", "\x1b[1;5S", {ext(scan::F4)}},
        {"Ctrl+F5", "\x1b[15;5~", {ext(scan::F5)}},
        {"Alt+PgDn", "\x1b[6;3~", {ext(scan::PgDn)}},
        {"old xterm Shift+F1", "\x1bO2P", {ext(scan::F1)}},
        {"keypad Enter", "\x1bOM", {ch(keycode::Enter)}},
        {"keypad 7", "\x1bOw", {ch('7')}},
        {"keypad minus", "\x1bOm", {ch('-')}},
    });
}

TEST(KeyDecoder, DecodesTheKeysOfTmuxScreenAndTheLinuxConsole) {
    // Several codes lead to one key: 1~ and 7~ are both Home. The rxvt forms end in ^ or $ where
    // others have ~. In the console's F1 to F5 the second [ does not end the sequence, or the
    // letter after it would come out as a key.
    expectAllFeedings({
        {"tmux Home", "\x1b[1~", {ext(scan::Home)}},
        {"tmux End", "\x1b[4~", {ext(scan::End)}},
        {"rxvt Home", "\x1b[7~", {ext(scan::Home)}},
        {"rxvt End", "\x1b[8~", {ext(scan::End)}},
        {"rxvt Ctrl+PgUp", "\x1b[5^", {ext(scan::PgUp)}},
        {"rxvt Shift+Del", "\x1b[3$", {ext(scan::Del)}},
        {"screen F1", "\x1b[11~", {ext(scan::F1)}},
        {"screen F2", "\x1b[12~", {ext(scan::F2)}},
        {"screen F3", "\x1b[13~", {ext(scan::F3)}},
        {"screen F4", "\x1b[14~", {ext(scan::F4)}},
        {"console F1", "\x1b[[A", {ext(scan::F1)}},
        {"console F2", "\x1b[[B", {ext(scan::F2)}},
        {"console F3", "\x1b[[C", {ext(scan::F3)}},
        {"console F4", "\x1b[[D", {ext(scan::F4)}},
        {"console F5", "\x1b[[E", {ext(scan::F5)}},
    });
}

TEST(KeyDecoder, DecodesOrdinaryKeys) {
    // The NUL case gives its length, 3, because a string made from the literal alone would stop at
    // the NUL.
    expectAllFeedings({
        {"Enter as CR", "\r", {ch(keycode::Enter)}},
        {"Ctrl-J is its own code, not Enter", "\n", {ch(10)}},
        {"Backspace as BS", "\b", {ch(keycode::Backspace)}},
        {"Backspace as DEL", "\x7f", {ch(keycode::Backspace)}},
        {"Tab", "\t", {ch(keycode::Tab)}},
        {"Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q, Ctrl-\\",
         "\x03\x1a\x13\x11\x1c",
         {ch(3), ch(26), ch(19), ch(17), ch(28)}},
        {"NUL is no key", std::string("a\0b", 3), {ch('a'), ch('b')}},
        {"type-ahead keeps its order",
         "ab\x1b[Ac\x1bOP",
         {ch('a'), ch('b'), ext(scan::Up), ch('c'), ext(scan::F1)}},
    });
    // Codes 1 to 26 come through unchanged, with Backspace, Tab and Enter among them. 27 is left
    // out because it is ESC, which waits for what follows.
    for (int code = 1; code <= 26; ++code) {
        const auto byte = static_cast<char>(code);
        EXPECT_EQ(decode(std::string(1, byte), Feeding::Whole),
                  std::vector<Key>{ch(static_cast<std::uint8_t>(code))})
            << "Ctrl code " << code;
    }
    // Stops at 126: byte 127 is DEL, which decodes to Backspace and not to itself.
    for (int code = 32; code < 127; ++code) {
        const auto byte = static_cast<char>(code);
        EXPECT_EQ(decode(std::string(1, byte), Feeding::Whole),
                  std::vector<Key>{ch(static_cast<std::uint8_t>(code))})
            << "character " << code;
    }
}

TEST(KeyDecoder, TakesUtf8CharactersAsTheirCodePageCodes) {
    // A valid character that the code page lacks gives no key, and the letter after it survives. A
    // truncated character gives up only its own byte: in C3 79 the y is kept. C0 AF and E0 80 AF
    // would both come to a slash if overlong forms were accepted.
    expectAllFeedings({
        {"e acute", "é", {ch(130)}},
        {"u diaeresis", "ü", {ch(129)}},
        {"pound sign", "£", {ch(156)}},
        {"box line", "─", {ch(196)}},
        {"full block", "█", {ch(219)}},
        {"smiley", "☺", {ch(1)}},
        {"no-break space, which code page 437 has at 255", "\xC2\xA0", {ch(255)}},
        {"no such character: euro", "€a", {ch('a')}},
        {"no such character: emoji", "\xF0\x9F\x98\x80z", {ch('z')}},
        {"stray continuation byte", "\x80x", {ch('x')}},
        {"truncated character", "\xC3y", {ch('y')}},
        {"overlong encoding", "\xC0\xAF\xE0\x80\xAFq", {ch('q')}},
        {"surrogate half", "\xED\xA0\x80q", {ch('q')}},
        {"beyond Unicode", "\xF5\x80\x80\x80q", {ch('q')}},
    });
}

TEST(KeyDecoder, SwallowsUnknownSequencesWhole) {
    // The letter after most sequences shows where the decoder thinks they end: too early and their
    // tail would show up as keys, too late and the letter would be lost. A control byte or a new
    // ESC inside a sequence abandons it but still counts itself, so 1b [ 1 CR q gives Enter and q.
    expectAllFeedings({
        {"Shift+Tab", "\x1b[Za", {ch('a')}},
        {"unknown numbered key", "\x1b[99~a", {ch('a')}},
        {"paste brackets", "\x1b[200~x\x1b[201~", {ch('x')}},
        {"mouse report", "\x1b[<0;12;5Mb", {ch('b')}},
        {"device attributes", "\x1b[?1;2cb", {ch('b')}},
        {"keypad 5", "\x1b[Eb", {ch('b')}},
        {"unknown SS3 key", "\x1bOZb", {ch('b')}},
        {"unknown console key", "\x1b[[Zb", {ch('b')}},
        {"focus report", "\x1b[Ib", {ch('b')}},
        {"device attributes not asked for", "\x1b[?64;1c", {}},
        {"a sequence cut short by the next one", "\x1b[1;\x1b[B", {ext(scan::Down)}},
        {"a sequence cut short by a key", "\x1b[1\rq", {ch(keycode::Enter), ch('q')}},
        {"a parameter of thousands of digits", "\x1b[" + std::string(5000, '1') + "~a", {ch('a')}},
    });
}

TEST(KeyDecoder, EscTypedQuicklyBeforeAnotherKeyIsEscThenThatKey) {
    // ESC followed by a byte that can't continue a sequence gives two keys at once. Some literals
    // are split in two because a hex escape takes in all the hex digits after it: \x1b0 would be
    // read as one number.
    expectAllFeedings({
        {"Esc, y", "\x1by", {ch(keycode::Esc), ch('y')}},
        {"Esc, N", "\x1bN", {ch(keycode::Esc), ch('N')}},
        {"Esc, Enter", "\x1b\r", {ch(keycode::Esc), ch(keycode::Enter)}},
        {"Esc, Backspace", "\x1b\x7f", {ch(keycode::Esc), ch(keycode::Backspace)}},
        {"Esc, 0",
         "\x1b"
         "0",
         {ch(keycode::Esc), ch('0')}},
        {"Esc, e acute",
         "\x1b"
         "é",
         {ch(keycode::Esc), ch(130)}},
        {"Esc, ]", "\x1b]x", {ch(keycode::Esc), ch(']'), ch('x')}},
        {"Esc, Esc, y", "\x1b\x1by", {ch(keycode::Esc), ch(keycode::Esc), ch('y')}},
        {"Esc, F1", "\x1b\x1bOP", {ch(keycode::Esc), ext(scan::F1)}},
        // The first bytes of a key's sequence, typed: nothing follows them in time.
        {"Esc, [", "\x1b[", {ch(keycode::Esc), ch('[')}},
        {"Esc, O", "\x1bO", {ch(keycode::Esc), ch('O')}},
        {"Esc, [, [", "\x1b[[", {ch(keycode::Esc), ch('['), ch('[')}},
        {"Esc, Esc, [", "\x1b\x1b[", {ch(keycode::Esc), ch(keycode::Esc), ch('[')}},
    });
}

// Esc, [ and 3 1 m typed quickly (bytes an escape sequence is patched with): once the deadline
// has passed, the later keys are keys of their own and not the end of a sequence.
TEST(KeyDecoder, EscAndTheStartOfASequenceTypedQuicklyAreKeys) {
    // ESC with any of these could still become a real key, so nothing is given out until the
    // deadline.
    for (const char* introducer : {"[", "O", "[["}) {
        KeyDecoder decoder;
        decoder.feed(std::string("\x1b") + introducer);
        EXPECT_FALSE(decoder.hasKey()) << introducer;
        // The wait is a full timeout even though more bytes than the ESC have arrived.
        EXPECT_EQ(decoder.msToDeadline(), KeyDecoder::escTimeoutMs) << introducer;
        decoder.elapse(KeyDecoder::escTimeoutMs);
        // Had the decoder still been inside a sequence, 31m would have completed it and vanished.
        // Here 3, 1 and m must follow Esc and the introducer as typed.
        decoder.feed("31m");
        std::vector<Key> expected{ch(keycode::Esc)};
        for (const char c : std::string(introducer) + "31m")
            expected.push_back(ch(static_cast<std::uint8_t>(c)));
        EXPECT_EQ(takeAll(decoder), expected) << introducer;
        // -1 means that nothing is waiting on time.
        EXPECT_EQ(decoder.msToDeadline(), -1) << introducer;
    }
}

TEST(KeyDecoder, AltWithADigitGivesTheFunctionKey) {
    const std::uint8_t functionKeys[] = {scan::F1, scan::F2, scan::F3, scan::F4, scan::F5,
                                         scan::F6, scan::F7, scan::F8, scan::F9};
    // '1' to '9' index the table from 0, so ESC 5 gives F5. ESC 0 has no such meaning and decodes
    // as Esc and then 0, as the table of quick Esc keys shows.
    for (char digit = '1'; digit <= '9'; ++digit) {
        const std::string bytes = {'\x1b', digit};
        EXPECT_EQ(decode(bytes, Feeding::Whole), std::vector<Key>{ext(functionKeys[digit - '1'])})
            << "Alt+" << digit;
    }
}

TEST(KeyDecoder, LoneEscSettlesAfterItsTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.msToDeadline(), KeyDecoder::escTimeoutMs);
    // One millisecond short of the timeout the Esc is still withheld and 1 ms is left; the next
    // millisecond releases it.
    decoder.elapse(KeyDecoder::escTimeoutMs - 1);
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.msToDeadline(), 1);
    decoder.elapse(1);
    EXPECT_EQ(takeAll(decoder), std::vector<Key>{ch(keycode::Esc)});
    EXPECT_EQ(decoder.msToDeadline(), -1);
    // More time must not produce a second Esc from the same byte.
    decoder.elapse(1000);
    EXPECT_FALSE(decoder.hasKey());
}

TEST(KeyDecoder, EscThenALaterKeyAreTwoKeys) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    decoder.elapse(KeyDecoder::escTimeoutMs);
    // The first Esc has already settled, so this 1 is a plain digit and not the end of Alt+1.
    decoder.feed("1");
    decoder.feed("\x1b");
    // 40 ms has to reach the timeout for the second Esc to settle. With a longer timeout than
    // that, the [A below would complete it to Up.
    decoder.elapse(40);
    decoder.feed("[A");
    EXPECT_EQ(takeAll(decoder),
              (std::vector<Key>{ch(keycode::Esc), ch('1'), ch(keycode::Esc), ch('['), ch('A')}));
}

TEST(KeyDecoder, TwoQuickEscPressesAreTwoEscKeys) {
    KeyDecoder decoder;
    // The second ESC proves that the first was a key by itself, so that one comes out at once; the
    // second still has to wait for its timeout.
    decoder.feed("\x1b\x1b");
    EXPECT_EQ(takeAll(decoder), std::vector<Key>{ch(keycode::Esc)});
    decoder.elapse(KeyDecoder::escTimeoutMs);
    EXPECT_EQ(takeAll(decoder), std::vector<Key>{ch(keycode::Esc)});
    // Here the second ESC begins a real sequence: the first settles as Esc and the rest is Down.
    decoder.feed("\x1b\x1b[B");
    EXPECT_EQ(takeAll(decoder), (std::vector<Key>{ch(keycode::Esc), ext(scan::Down)}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWaitsForItsEnd) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    // 10 ms must stay below the timeout, or the ESC would settle before its [ arrives.
    decoder.elapse(10);
    decoder.feed("[1;");
    // Once the sequence has begun, a pause no longer turns it into Esc and letters.
    decoder.elapse(100);
    EXPECT_EQ(decoder.msToDeadline(), -1);
    EXPECT_FALSE(decoder.hasKey());
    // 5D finishes Ctrl+Left, and C3 begins a two-byte character. Its half must also survive the
    // pause, so that A9 completes it to code 130.
    decoder.feed("5D\xC3");
    decoder.elapse(100);
    decoder.feed("\xA9");
    EXPECT_EQ(takeAll(decoder), (std::vector<Key>{ext(scan::Left), ch(130)}));
}

// Key strings of a terminal unlike the common ones, as its description would give them.
KeyDecoder describedTerminal() {
    KeyDecoder decoder;
    // The literal is split because A is a hex digit and would otherwise become part of the escape.
    decoder.addSequence(
        "\x1b"
        "A",
        ext(scan::Up));
    decoder.addSequence(
        "\x1b"
        "B",
        ext(scan::Down));
    decoder.addSequence("\x1b[M", ext(scan::F1));
    // Shares its start, ESC [ 2 1, with the common F10, which goes on with ~ at that point. The
    // decoder has to follow both until the next byte decides.
    decoder.addSequence("\x1b[21;9~", ext(scan::F10));
    decoder.addSequence("\x1bOP", ext(scan::F1));  // the same as the common sequence
    // Goes one byte beyond the common Home, so after ESC [ 1 ~ the decoder must wait for x. If
    // another byte comes, Home is given and that byte is kept.
    decoder.addSequence("\x1b[1~x", ext(scan::Home));
    decoder.addSequence("\x7f", ext(scan::Del));  // one byte: stays Backspace
    return decoder;
}

TEST(KeyDecoder, TakesTheKeyStringsOfTheTerminalsDescription) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    } cases[] = {
        {"Up",
         "\x1b"
         "A",
         {ext(scan::Up)}},
        {"Down then y",
         "\x1b"
         "By",
         {ext(scan::Down), ch('y')}},
        {"F1", "\x1b[M", {ext(scan::F1)}},
        {"F10", "\x1b[21;9~", {ext(scan::F10)}},
        {"a common sequence on the way to one of its own", "\x1b[21~", {ext(scan::F10)}},
        {"the common sequences still",
         "\x1b[B\x1bOP\x1b[6~",
         {ext(scan::Down), ext(scan::F1), ext(scan::PgDn)}},
        {"the common one where its own stops short", "\x1b[1~y", {ext(scan::Home), ch('y')}},
        {"Esc, y", "\x1by", {ch(keycode::Esc), ch('y')}},
        {"Alt+2",
         "\x1b"
         "2",
         {ext(scan::F2)}},
        {"Esc before its own key",
         "\x1b\x1b"
         "A",
         {ch(keycode::Esc), ext(scan::Up)}},
        {"its own key cut short by another", "\x1b[21\x1b[M", {ext(scan::F1)}},
        {"Backspace", "\x7f", {ch(keycode::Backspace)}},
    };
    for (const auto& c : cases) {
        // Each case runs as one read and as one read per byte, since sequences that share a
        // beginning must not depend on arriving together.
        for (const bool byteByByte : {false, true}) {
            KeyDecoder decoder = describedTerminal();
            if (byteByByte) {
                for (const char b : c.bytes)
                    decoder.feed(std::string_view(&b, 1));
            } else {
                decoder.feed(c.bytes);
            }
            // Needed where a case could still go on; finished keys are already in the queue and
            // are not affected.
            decoder.elapse(KeyDecoder::escTimeoutMs);
            EXPECT_EQ(takeAll(decoder), c.keys) << c.name << (byteByByte ? " (byte by byte)" : "");
        }
    }
}

TEST(KeyDecoder, ALoneEscWaitsNoLongerWithTheTerminalsKeyStrings) {
    KeyDecoder decoder = describedTerminal();
    // ESC A is a key string of this terminal, yet the ESC waits no longer than with the common
    // sequences.
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.msToDeadline(), KeyDecoder::escTimeoutMs);
    decoder.elapse(KeyDecoder::escTimeoutMs);
    EXPECT_EQ(takeAll(decoder), std::vector<Key>{ch(keycode::Esc)});
    EXPECT_EQ(decoder.msToDeadline(), -1);

    // A key string of its own that stops short settles as the common sequences read it.
    decoder.feed("\x1b[21");
    // A common sequence this far along has no deadline. This one has, because ESC [ 2 1 could also
    // go on as the terminal's own F10.
    EXPECT_EQ(decoder.msToDeadline(), KeyDecoder::escTimeoutMs);
    decoder.elapse(KeyDecoder::escTimeoutMs);
    // The deadline gives no Esc or letters here: the bytes go on as a common sequence, which waits
    // without limit, and the ~ completes F10.
    EXPECT_EQ(decoder.msToDeadline(), -1);
    decoder.feed("~");
    EXPECT_EQ(takeAll(decoder), std::vector<Key>{ext(scan::F10)});

    decoder.feed("\x1b");
    decoder.elapse(KeyDecoder::escTimeoutMs);
    // After the timeout the A is a letter; in time it would have made Up.
    decoder.feed("A");
    EXPECT_EQ(takeAll(decoder), (std::vector<Key>{ch(keycode::Esc), ch('A')}));
}

TEST(KeyDecoder, DiscardDropsTheKeysReadSoFarAndTheOneBegun) {
    const struct {
        const char* before;
        const char* after;
        std::vector<Key> keys;
    } cases[] = {
        {"ab\x1b[A", "c", {ch('c')}}, {"\x1b[", "Ad", {ch('d')}},
        {"\x1b", "y", {ch('y')}},     {"\xC3", "\xA9z", {ch('z')}},
        {"\x1b[Z", "q", {ch('q')}},   {"\x1b[1", "\rq", {ch(keycode::Enter), ch('q')}},
        {"", "x", {ch('x')}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        decoder.feed(c.before);
        decoder.discardKeys();
        // The queue must be empty right after the discard, even though the rest of a begun
        // sequence has yet to come.
        EXPECT_FALSE(decoder.hasKey()) << c.before;
        decoder.feed(c.after);
        EXPECT_EQ(takeAll(decoder), c.keys) << c.before << " then " << c.after;
    }
    // What settles at the deadline after a discard is dropped whole.
    for (const char* begun : {"\x1b", "\x1b[", "\x1bO"}) {
        KeyDecoder pending;
        pending.feed(begun);
        pending.discardKeys();
        // Without the discard this would release Esc, with [ or O after it in the last two cases.
        // All of it has to go, and the y must neither be dropped nor join it.
        pending.elapse(KeyDecoder::escTimeoutMs);
        pending.feed("y");
        EXPECT_EQ(takeAll(pending), std::vector<Key>{ch('y')}) << begun;
    }
}

TEST(KeyDecoder, TakesTheTerminalsFirstAnswerAndNoKeysFromIt) {
    const struct {
        const char* name;
        std::string bytes;
        TerminalAnswer answer;
    } cases[] = {
        {"black, ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07\x1b[?62;22c",
         TerminalAnswer::BlackBackground},
        {"black, ended by ST", "\x1b]11;rgb:00/00/00\x1b\\\x1b[?1;2c",
         TerminalAnswer::BlackBackground},
        {"dark grey", "\x1b]11;rgb:1e1e/1e1e/1e1e\x07\x1b[?1;2c", TerminalAnswer::OtherBackground},
        {"white", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[?64c", TerminalAnswer::OtherBackground},
        {"a colour it cannot read", "\x1b]11;?\x07", TerminalAnswer::OtherBackground},
        {"only the device attributes", "\x1b[?1;2c", TerminalAnswer::NoBackground},
        {"an unrelated string first", "\x1b]10;rgb:ffff/ffff/ffff\x07\x1b[?6c",
         TerminalAnswer::NoBackground},
        {"nothing yet", "\x1b]11;rgb:0000/00", TerminalAnswer::None},
    };
    for (const auto& c : cases) {
        for (const bool byteByByte : {false, true}) {
            KeyDecoder decoder;
            // Has to come before the answers: without it, ESC ] is read as the keys Esc and ], as
            // in the table of quick Esc keys.
            decoder.expectAnswers();
            if (byteByByte) {
                for (const char b : c.bytes)
                    decoder.feed(std::string_view(&b, 1));
            } else {
                decoder.feed(c.bytes);
            }
            // A plain key after the answers shows that they left nothing behind. Where the reply
            // is unfinished, the k is taken as part of it, so no key comes out.
            decoder.feed("k");
            EXPECT_EQ(decoder.firstAnswer(), c.answer) << c.name;
            EXPECT_EQ(
                takeAll(decoder),
                (c.answer == TerminalAnswer::None ? std::vector<Key>{} : std::vector<Key>{ch('k')}))
                << c.name;
        }
    }
    // After the device attributes no more answers come: ESC ] is Esc and then ].
    KeyDecoder decoder;
    decoder.expectAnswers();
    // The device attributes end the waiting, so the ESC ] in the same read is already treated as
    // typed.
    decoder.feed("\x1b[?1;2c\x1b]");
    EXPECT_EQ(takeAll(decoder), (std::vector<Key>{ch(keycode::Esc), ch(']')}));
    // A string that runs on is keys typed after Esc, not an answer.
    KeyDecoder typed;
    typed.expectAnswers();
    // The carriage return breaks off the string. What came before it is dropped, Enter and y are
    // given as keys, and no answer is counted.
    typed.feed("\x1b]11\ry");
    EXPECT_EQ(takeAll(typed), (std::vector<Key>{ch(keycode::Enter), ch('y')}));
    EXPECT_EQ(typed.firstAnswer(), TerminalAnswer::None);
}

}  // namespace
}  // namespace zephyra
