// The quoted text of a reply against the emulator: a reply's text holds at
// most the one limit of a text, counted as opening counts it, so a reply
// whose quoted text would be longer is refused before anything is made.
#include "sendfixture.h"

#include <clocale>

using namespace sendtest;

namespace {

constexpr long kLimit = STX_MAXTEXTSIZE;

// A line of `width` single-byte characters, ISO 8859-1 letters among them.
std::string lineOf(std::size_t width)
{
    std::string line = "caf\xE9 cr\xE8me \xE0 la mode";
    while (line.size() < width) line += static_cast<char>('a' + line.size() % 26);
    line.resize(width);
    return line;
}

// A text of lines of at most 60 single-byte characters that the quoting
// with "> " turns into exactly `quoted` characters (at least 6): a quoted
// line is the prefix, the line and its newline, and the text's last newline
// is followed by one more line holding only the prefix.
std::string quotingTo(long quoted)
{
    const long rest = (quoted - 6) % 63;
    const long lines = (quoted - 6 - rest) / 63;
    std::string text;
    text.reserve(static_cast<std::size_t>(quoted));
    const std::string line = lineOf(60) + "\n";
    for (long i = 0; i < lines; ++i) text += line;
    return text + lineOf(static_cast<std::size_t>(rest)) + "\n";
}

// The quoted form of a text whose lines hold at most 80 bytes.
std::string quote(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out += "> " + text.substr(start, end - start) + "\n";
    return out + "> " + text.substr(start) + "\n";
}

// "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e" in UTF-8: 17 characters there, 21
// bytes; quoted, 20 characters and 24 bytes.
const std::string kAccents = "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e";

struct Sample {
    const char* title;
    std::vector<std::string> parts;
    bool fits[2];  // in the C and in the UTF-8 character type
};

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> all = {
        {"At the limit", {quotingTo(kLimit)}, {true, true}},
        {"One past", {quotingTo(kLimit + 1)}, {false, false}},
        {"Letters at the limit", {kAccents + "\n" + quotingTo(kLimit - 20)}, {false, true}},
        {"Letters one past", {kAccents + "\n" + quotingTo(kLimit - 19)}, {false, false}},
        // Each part fits; together they pass by one.
        {"Two parts one past", {quotingTo(kLimit / 2), quotingTo(kLimit / 2 + 1)}, {false, false}},
        {"Two parts at the limit", {quotingTo(kLimit / 2), quotingTo(kLimit / 2)}, {true, true}},
    };
    return all;
}

class ReplyQuote : public SendLogic {
protected:
    std::string store() const override
    {
        std::string s = kStore;
        for (const Sample& sample : samples()) {
            s += std::string("message\tIn Tray\t") + sample.title + "\n";
            s += "creator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\n";
            s += "part\tdl\tDistribution\nto\tDEMO\\x1d\\x1d\\x1d\\x1dORG\n";
            for (const std::string& part : sample.parts) {
                s += "part\ttext\tMessage text\n";
                // Each line of the part is a line of the store.
                std::size_t start = 0;
                for (std::size_t end; (end = part.find('\n', start)) != std::string::npos; start = end + 1)
                    s += "| " + part.substr(start, end - start) + "\n";
            }
        }
        return s;
    }
};

TEST_F(ReplyQuote, AReplyWhoseQuotedTextWouldNotOpenIsRefusedBeforeAnythingIsMade)
{
    for (const char* type : {"C", "C.UTF-8"}) {
        composetest::CharacterType characters(type);
        ASSERT_TRUE(characters.ok()) << type;
        const int k = MB_CUR_MAX > 1 ? 1 : 0;
        for (const Sample& sample : samples()) {
            SCOPED_TRACE(std::string(type) + ": " + sample.title);
            const int position = positionOf(inTray_, sample.title);
            ASSERT_NE(0, position);
            fakewsend::reset();
            gBoxes.clear();
            Err_Clear();
            gReply = ReplyScript{1, 1, 1, 0};
            const std::size_t replies = commands("151").size();
            const std::vector<std::string> outTray = outTrayTitles();
            const std::vector<std::string> files = tmpFiles();
            const int result = Ucc_MailMessage(UCC_MAIL_REPLY, inTray_, position);
            EXPECT_EQ(1, gReply.asked);
            // The message replied to was opened for its text and closed.
            EXPECT_EQ(nullptr, Uwl_FindOpenWindow(inTray_, Uwl_FindChildByNo(inTray_, position)->Attr.ItemRef));
            if (sample.fits[k]) {
                ASSERT_EQ(0, result) << tGlobalError.lowNumber << " " << tGlobalError.lowText;
                std::string expected;
                for (const std::string& part : sample.parts) expected += quote(part);
                EXPECT_TRUE(fakewsend::gSend.text == expected) << "the reply's text is not the quoted text";
                EXPECT_EQ(kLimit, M_mbcount(fakewsend::gSend.text.data(), static_cast<long>(fakewsend::gSend.text.size())));
                ASSERT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
            } else {
                EXPECT_EQ(1, result);
                EXPECT_EQ(2118, tGlobalError.lowNumber) << tGlobalError.lowText;
                EXPECT_NE(std::string::npos, std::string(tGlobalError.lowText).find("1000000 characters"))
                    << tGlobalError.lowText;
                EXPECT_EQ(replies, commands("151").size()) << "a reply was made";
                EXPECT_EQ(nullptr, Ssd_GetSendWin());
                EXPECT_FALSE(fakewsend::gSend.shown);
                EXPECT_EQ(outTray, outTrayTitles());
                EXPECT_EQ(files, tmpFiles()) << "a quoted text was left";
            }
            EXPECT_TRUE(gBoxes.empty());
        }
    }
}

TEST_F(ReplyQuote, AReplyFromTheMessageWindowIsRefusedAndTheWindowStays)
{
    const int position = positionOf(inTray_, "One past");
    ASSERT_EQ(0, Ucc_OpenChild(inTray_, position, UCC_MODE_READONLY));
    WindowRecord* own = Uwl_FindOpenWindow(inTray_, Uwl_FindChildByNo(inTray_, position)->Attr.ItemRef);
    ASSERT_NE(nullptr, own);
    gReply = ReplyScript{1, 1, 1, 0};
    const std::vector<std::string> files = tmpFiles();
    EXPECT_EQ(1, Ucc_MailMessage(UCC_MAIL_REPLY, own, 0));
    EXPECT_EQ(2118, tGlobalError.lowNumber) << tGlobalError.lowText;
    EXPECT_TRUE(commands("151").empty());
    EXPECT_EQ(nullptr, Ssd_GetSendWin());
    EXPECT_EQ(own, Uwl_FindOpenWindow(inTray_, Uwl_FindChildByNo(inTray_, position)->Attr.ItemRef));
    EXPECT_EQ(files, tmpFiles()) << "a quoted text was left";
    // Without the original text the reply is made.
    gReply = ReplyScript{1, 1, 0, 0};
    ASSERT_EQ(0, Ucc_MailMessage(UCC_MAIL_REPLY, own, 0)) << tGlobalError.lowText;
    EXPECT_EQ(1u, commands("151").size());
    EXPECT_EQ("", fakewsend::gSend.text);
    EXPECT_EQ(0, Ssd_UserCommand(SSD_CMD_CANCEL));
}

}  // namespace
