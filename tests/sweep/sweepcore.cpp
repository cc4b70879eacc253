#include "sweepcore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <unistd.h>

#include "iserver.h"

namespace sweep {
namespace {

// A loopback address of this test process's own, so that rows run side by
// side on the client's port without the port lock.
std::string ownHostAddress()
{
    const unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(64 + ((pid >> 16) & 63)) + "." + std::to_string((pid >> 8) & 255) + "." +
           std::to_string(pid & 255);
}

std::string joined(const std::vector<std::string>& fields)
{
    std::string s;
    for (const auto& f : fields) s += (s.empty() ? "" : " ") + f;
    return s;
}

// The entries of the demo user's containers in the dump: by the container's
// path, each entry (ItemRef, title, type, unread).
std::map<std::string, std::vector<DumpEntry>> containersOf(const std::string& dump)
{
    std::map<std::string, std::vector<DumpEntry>> out;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = testsupport::splitLogLine(line);
        if (f.size() < 6 || f[0] != "entry" || f[1] != "demo") continue;
        const std::string& path = f[2];
        const std::size_t slash = path.rfind('/');
        const std::string container = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::uint32_t ref = static_cast<std::uint32_t>(std::stoul(path.substr(slash + 1)));
        out[container].emplace_back(ref, f[4], std::stol(f[3]), (std::stol(f[5]) & 0x20000) != 0);
    }
    return out;
}

// The path of a window's container from the root ("" the root).
std::string pathOf(const WindowRecord* win)
{
    std::deque<std::string> refs;
    for (const WindowRecord* w = win; w != nullptr && !w->RootMark; w = w->Parent)
        refs.push_front(std::to_string(w->Attr.ItemRef));
    std::string p;
    for (const auto& r : refs) p += (p.empty() ? "" : "/") + r;
    return p;
}

bool listKind(const WindowRecord* w)
{
    switch (w->Attr.Type) {
    case OBJ_INTRAY:
    case OBJ_OUTTRAY:
    case OBJ_PENDING:
    case OBJ_FILINGCABINET:
    case OBJ_FOLDER: return true;
    default: return false;
    }
}

// What a window lists: its entries (ItemRef, title, type, unread).
std::vector<DumpEntry> entriesOf(const WindowRecord* w)
{
    std::vector<DumpEntry> mine;
    for (const ChildRecord* c = w->FirstChild; c != nullptr; c = c->Next)
        mine.emplace_back(c->Attr.ItemRef, c->Attr.Title != nullptr ? c->Attr.Title : "", c->Attr.Type,
                          (c->Attr.StatusFlags & 0x20000) != 0);
    std::sort(mine.begin(), mine.end());
    return mine;
}

std::string describe(const std::vector<DumpEntry>& entries)
{
    std::string d;
    for (const auto& [r, t, ty, u] : entries) d += " [" + std::to_string(r) + " " + t + (u ? " unread" : "") + "]";
    return d.empty() ? " nothing" : d;
}

// Check (b): every shown list window against its records and the dump.
// Every line must be an entry the server holds, as the server holds it; an
// entry the server holds may be missing from a window only when it was not
// listed there before the command and the command reported a failure
// (`told`): a window the failed command could not bring up to date, which
// the user was told of. An entry listed before must still be listed.
std::vector<std::string> checkWindows(const std::string& dump, const Snapshot& before, bool told, bool unknown,
                                      const LineCheck& lines)
{
    std::vector<std::string> faults;
    const auto held = containersOf(dump);
    for (const WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next) {
        if (w->RootMark || w->State != UWL_STATE_SHOWN || !listKind(w)) continue;
        const std::string title = w->Attr.Title != nullptr ? w->Attr.Title : "";
        const std::string path = pathOf(w);
        if (lines) {
            const std::string fault = lines(w);
            if (!fault.empty()) faults.push_back("window " + title + ": " + fault);
        }
        const std::vector<DumpEntry> mine = entriesOf(w);
        auto it = held.find(path);
        std::vector<DumpEntry> server = it != held.end() ? it->second : std::vector<DumpEntry>{};
        std::sort(server.begin(), server.end());
        if (mine == server) continue;
        // After a lost reply that the user was told of, a line may still show
        // what the entry was before the command (the client cannot know).
        auto was = before.find(path);
        auto stale = [&](const DumpEntry& e) {
            return unknown && was != before.end() && std::binary_search(was->second.begin(), was->second.end(), e);
        };
        bool sound = std::all_of(mine.begin(), mine.end(), [&](const DumpEntry& e) {
            return std::binary_search(server.begin(), server.end(), e) || stale(e);
        });
        if (sound) {
            for (const DumpEntry& e : server) {
                if (std::binary_search(mine.begin(), mine.end(), e)) continue;
                // An entry renamed or re-flagged by the lost command, shown
                // as it was.
                if (unknown && std::any_of(mine.begin(), mine.end(), [&](const DumpEntry& m) {
                        return std::get<0>(m) == std::get<0>(e) && stale(m);
                    }))
                    continue;
                const bool listedBefore =
                    was != before.end() && std::any_of(was->second.begin(), was->second.end(), [&](const DumpEntry& b) {
                        return std::get<0>(b) == std::get<0>(e);
                    });
                if (listedBefore || !told) sound = false;
            }
        }
        if (!sound)
            faults.push_back("window " + title + " (" + path + ") shows" + describe(mine) + "; the server holds" +
                             describe(server));
    }
    return faults;
}

Snapshot takeSnapshot()
{
    Snapshot s;
    for (const WindowRecord* w = Uwl_GetFirstWindow(); w != nullptr; w = w->Next)
        if (!w->RootMark && w->State == UWL_STATE_SHOWN && listKind(w)) s[pathOf(w)] = entriesOf(w);
    return s;
}

// A box after a lost reply may say that the command failed only when it
// also says that the outcome is not known, or what the server holds.
bool unknownOutcome(const std::string& text)
{
    return text.find("may have been carried out") != std::string::npos ||
           text.find("may have been mailed") != std::string::npos;
}
// A box that says the message was mailed and stayed in the Out Tray.
bool saysMailedAndLeft(const std::string& text)
{
    return text.find("mailed but could not be") != std::string::npos;
}
bool saysWhatIsLeft(const std::string& text)
{
    // "... NOT changed." stays a statement that it was not done, whatever
    // follows it.
    if (text.find(" NOT ") != std::string::npos) return false;
    return unknownOutcome(text) || text.find("was left in the Out Tray") != std::string::npos;
}

// Whether a rule file (NUMBER:ACTION) holds what the client reads for one
// the server does not hold: an empty text, or for the forward list (110) the
// blank list the client makes in its place.
bool isBlankRulePart(const std::string& key, const std::string& content)
{
    const bool list = key.rfind("110:", 0) == 0;
    if (!list && key.rfind("111:", 0) != 0 && key.rfind("112:", 0) != 0) return false;
    if (content.empty()) return true;
    if (!list) return false;
    static const std::string blank = [] {
        char path[] = "/tmp/amlsweepXXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) return std::string();
        close(fd);
        std::string bytes;
        if (Imi_CreateBlankDL(path) == 0) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        unlink(path);
        return bytes;
    }();
    return !blank.empty() && content == blank;
}

// The dump without its objects in no container, which no user sees (the
// emulator keeps what a delete took out of every container), and without
// the files of a rule that hold what the client reads for one the server
// does not hold (an empty forward list, 110; empty forward comments, 111; an
// empty autoreply text, 112): one put back in place of none is the store as
// it was.
std::string placed(const std::string& dump)
{
    std::istringstream in(dump);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.compare(0, 9, "unplaced\t") == 0) continue;
        const auto f = testsupport::splitLogLine(line);
        if (f.size() >= 3 && f[0] == "file" && isBlankRulePart(f[2], f.size() == 3 ? std::string() : f[3]))
            continue;
        out += line + "\n";
    }
    return out;
}

// The store before the command with the deferred deliveries that the boxes
// say were called off (or, after a lost reply, may have been) no longer
// deferred: a delete or move of a deferred message cancels its delivery
// first, and when the delete or move then fails the cancellation stands,
// which the user is told. "" when no box says so.
std::string withDeferralsCalledOff(const std::string& dump, const std::vector<Box>& boxes)
{
    const bool unknown =
        std::any_of(boxes.begin(), boxes.end(), [](const Box& b) { return unknownOutcome(b.text); });
    auto told = [&](const std::string& title) {
        return unknown || std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                   return b.text.find("deferred message '" + title + "' has been cancelled") != std::string::npos;
               });
    };
    std::istringstream in(dump);
    std::string out, line;
    bool any = false;
    while (std::getline(in, line)) {
        // Split at every tab, the empty fields and the last one kept.
        std::vector<std::string> f(1);
        for (char c : line) {
            if (c == '\t')
                f.emplace_back();
            else
                f.back() += c;
        }
        // entry, user, path, type, title, ..., deferral (9), deferred until (10)
        if (f.size() >= 11 && f[0] == "entry" && !f[9].empty() && told(f[4])) {
            f[9].clear();
            f[10] = "0";
            std::string changed;
            for (std::size_t i = 0; i < f.size(); ++i) changed += (i == 0 ? "" : "\t") + f[i];
            line = changed;
            any = true;
        }
        out += line + "\n";
    }
    return any ? out : std::string();
}

// The lines of one dump that the other lacks, and the other way round.
std::string difference(const std::string& expected, const std::string& actual)
{
    auto lines = [](const std::string& t) {
        std::vector<std::string> v;
        std::istringstream in(t);
        std::string l;
        while (std::getline(in, l)) v.push_back(l);
        std::sort(v.begin(), v.end());
        return v;
    };
    const auto e = lines(expected);
    const auto a = lines(actual);
    std::vector<std::string> missing, extra;
    std::set_difference(e.begin(), e.end(), a.begin(), a.end(), std::back_inserter(missing));
    std::set_difference(a.begin(), a.end(), e.begin(), e.end(), std::back_inserter(extra));
    std::string out;
    for (const auto& l : missing) out += "\n  lacks " + l;
    for (const auto& l : extra) out += "\n  holds " + l;
    return out;
}

// A dump's lines: its entries by "login<TAB>path" (the line and the type),
// and its other lines.
struct DumpLines {
    std::map<std::string, std::string> entries;
    std::map<std::string, std::string> types;
    std::multiset<std::string> others;
};

DumpLines linesOf(const std::string& dump)
{
    DumpLines d;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = testsupport::splitLogLine(line);
        if (f.size() >= 4 && f[0] == "entry") {
            const std::string key = f[1] + "\t" + f[2];
            d.entries[key] = line;
            d.types[key] = f[3];
        } else {
            d.others.insert(line);
        }
    }
    return d;
}

bool within(const std::string& key, const std::string& top)
{
    return key == top || key.compare(0, top.size() + 1, top + "/") == 0;
}

// The shortest key of a set, "" none.
std::string topOf(const std::vector<std::string>& keys)
{
    std::string top;
    for (const auto& k : keys)
        if (top.empty() || k.size() < top.size()) top = k;
    return top;
}

// The draft a command edits, left whole but partly updated: every entry of
// `before` is in `after` with its type and no other entry is, nothing but
// entries changed, and the changed entries lie within one entry that the
// run without faults changed too.
bool draftWholeButPartlyUpdated(const std::string& before, const std::string& effect, const std::string& after)
{
    const DumpLines b = linesOf(before), e = linesOf(effect), a = linesOf(after);
    if (b.others != a.others || b.types != a.types) return false;
    std::vector<std::string> changed;
    for (const auto& [key, line] : a.entries)
        if (b.entries.at(key) != line) changed.push_back(key);
    // The entry that holds every change: their nearest common ancestor.
    std::string top = topOf(changed);
    while (!top.empty() &&
           !std::all_of(changed.begin(), changed.end(), [&](const std::string& k) { return within(k, top); })) {
        const std::size_t slash = top.rfind('/');
        top = slash == std::string::npos ? "" : top.substr(0, slash);
    }
    if (top.empty() || top.compare(0, 5, "demo\t") != 0 || b.entries.count(top) == 0) return false;
    // The run without faults changed that entry itself (the draft edited or
    // mailed away), not only something within it.
    auto it = e.entries.find(top);
    return it == e.entries.end() || it->second != b.entries.at(top);
}

// The line without its path: what an entry is, wherever it stands.
std::string withoutPath(const std::string& line)
{
    const auto f = testsupport::splitLogLine(line);
    std::string s;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (i != 2) s += f[i] + "\t";
    return s;
}

// Mailed, and the draft left in the Out Tray: `after` is the whole effect
// but for one entry of `before` (with its parts), which the run without
// faults took away and which `after` still holds where it was, as it was when
// mailed (as the effect holds it where it put it, when it kept it).
bool mailedAndLeft(const std::string& before, const std::string& effect, const std::string& after)
{
    const DumpLines b = linesOf(before), e = linesOf(effect), a = linesOf(after);
    if (e.others != a.others) return false;
    std::vector<std::string> holds, lacks;
    for (const auto& [key, line] : a.entries) {
        auto it = e.entries.find(key);
        if (it == e.entries.end()) {
            holds.push_back(key);
        } else if (it->second != line) {
            return false;
        }
    }
    for (const auto& kv : e.entries)
        if (a.entries.count(kv.first) == 0) lacks.push_back(kv.first);
    const std::string top = topOf(holds);
    if (top.empty() || top.compare(0, 5, "demo\t") != 0 || b.entries.count(top) == 0) return false;
    if (!std::all_of(holds.begin(), holds.end(), [&](const std::string& k) { return within(k, top); })) return false;
    if (lacks.empty()) return true;  // the removal keeps no copy
    // What the effect holds and this run lacks is the same draft, put
    // elsewhere (the Waste Basket), and nothing else.
    std::multiset<std::string> left, put;
    for (const auto& k : holds) left.insert(withoutPath(a.entries.at(k)));
    for (const auto& k : lacks) {
        if (b.entries.count(k) != 0) return false;
        put.insert(withoutPath(e.entries.at(k)));
    }
    return left == put;
}

// One server command of a row, as the fault specs count it.
struct Sent {
    std::string code;
    int number = 0;  // on its connection, every command counted
    int nth = 0;     // among the commands of its code on its connection
    int reply = 0;   // the reply message that answers it (0: none came)
    std::string text;
};

std::vector<Sent> commandsOf(const Outcome& o, int* elsewhere)
{
    std::vector<Sent> out;
    int connection = 0;
    int commands = 0;
    int replies = 0;
    int actConnection = -1;
    std::map<std::string, int> perCode;
    Sent* awaiting = nullptr;
    *elsewhere = 0;
    for (std::size_t i = 0; i < o.log.size(); ++i) {
        const auto& l = o.log[i];
        if (l.empty()) continue;
        if (l[0] == "connect") {
            ++connection;
            commands = replies = 0;
            perCode.clear();
            awaiting = nullptr;
        } else if (l[0] == "command" && l.size() > 1) {
            ++commands;
            ++perCode[l[1]];
            awaiting = nullptr;
            if (i < o.actStart) continue;
            if (actConnection < 0) actConnection = connection;
            if (connection != actConnection) {
                // Faults act on every connection alike: a command of a
                // later connection cannot be singled out.
                ++*elsewhere;
                continue;
            }
            std::vector<std::string> shown(l.begin() + 1, l.begin() + std::min<std::size_t>(l.size(), 10));
            out.push_back({l[1], commands, perCode[l[1]], 0, joined(shown)});
            awaiting = &out.back();
        } else if (l[0] == "reply") {
            ++replies;
            if (awaiting != nullptr && awaiting->reply == 0) awaiting->reply = replies;
        }
    }
    return out;
}


}  // namespace

std::string ownHost() { return ownHostAddress(); }
Snapshot snapshot() { return takeSnapshot(); }
std::vector<std::string> windowFaults(const std::string& dump, const Snapshot& before, bool told, bool unknown,
                                      const LineCheck& lines)
{
    return checkWindows(dump, before, told, unknown, lines);
}
bool saysOutcomeUnknown(const std::string& text) { return unknownOutcome(text); }

void sweepCommand(const char* name, bool local, const RunFn& run, const std::string& kind, unsigned shape)
{
    const Outcome before = run({}, false);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const Outcome effect = run({}, true);
    ASSERT_FALSE(::testing::Test::HasFailure());
    // The run without faults: done, and said so.
    EXPECT_EQ(0, effect.result);
    for (const auto& b : effect.boxes) ADD_FAILURE() << "without faults it showed " << b.user << "-" << b.low << ": " << b.text;
    for (const auto& f : effect.windowFaults) ADD_FAILURE() << "without faults: " << f;
    if (local) {
        EXPECT_TRUE(effect.localWhole) << "without faults the command's result is not whole";
    } else {
        EXPECT_NE(placed(before.dump), placed(effect.dump)) << "the command changed nothing at the server";
    }
    int elsewhere = 0;
    const std::vector<Sent> sent = commandsOf(effect, &elsewhere);
    ASSERT_FALSE(sent.empty()) << "the command sent nothing";
    ASSERT_FALSE(::testing::Test::HasFailure());

    struct Fault {
        std::string spec;
        bool lost;  // the connection is lost
    };
    int runs = 0;
    for (const Sent& s : sent) {
        std::vector<Fault> fs = {
            {"command-error=" + s.code + ":4003:" + std::to_string(s.nth), false},
            {"close-after-command=" + std::to_string(s.number), true},
        };
        if (s.reply != 0) fs.push_back({"close-mid-block=" + std::to_string(s.reply), true});
        for (const Fault& f : fs) {
            if (!kind.empty() && f.spec.compare(0, kind.size(), kind) != 0) continue;
            const std::string what = std::string(name) + " / " + s.text + " / " + f.spec;
            SCOPED_TRACE(what);
            ++runs;
            const Outcome o = run({f.spec}, true);
            const bool whole = local ? o.localWhole : placed(o.dump) == placed(effect.dump);
            // A warning whose reason is the lost connection tells as much as
            // an error box: nothing more reaches the server. The new-mail
            // poll, which runs from a timer and not from a command, reports
            // its failures so.
            const bool errorBox = std::any_of(o.boxes.begin(), o.boxes.end(), [](const Box& b) {
                return !b.warning || b.low == 1012 || b.low == 1042 || b.low == 1043;
            });
            const bool asBefore = placed(o.dump) == placed(before.dump);
            // The outcomes granted to the row's shape (see sweepcore.h).
            const bool mailedLeft =
                !local && !whole && !asBefore && (shape & kMailsDraft) != 0 &&
                mailedAndLeft(placed(before.dump), placed(effect.dump), placed(o.dump));
            const bool draftPartly =
                !local && !whole && !asBefore && !mailedLeft && (shape & kEditsDraft) != 0 &&
                draftWholeButPartlyUpdated(placed(before.dump), placed(effect.dump), placed(o.dump));
            std::vector<std::pair<char, std::string>> problems;
            // (a) told the truth.
            if (mailedLeft) {
                // Mailed: told so, or that the outcome is unknown; never that
                // it was not mailed.
                if (!std::any_of(o.boxes.begin(), o.boxes.end(), [](const Box& b) {
                        return saysMailedAndLeft(b.text) || unknownOutcome(b.text);
                    }))
                    problems.emplace_back('a', "mailed and left in the Out Tray, and the user was not told");
                for (const auto& b : o.boxes)
                    if (!b.warning && !unknownOutcome(b.text) && !saysMailedAndLeft(b.text))
                        problems.emplace_back('a', "mailed, yet it said " + std::to_string(b.user) + "-" +
                                                       std::to_string(b.low) + ": " + b.text);
            } else if (!whole) {
                if (o.result == 0 && !errorBox) problems.emplace_back('a', "not done, and the user was not told");
            } else {
                for (const auto& b : o.boxes) {
                    if (b.warning || (f.lost && saysWhatIsLeft(b.text))) continue;
                    problems.emplace_back('a', "done, yet it said " + std::to_string(b.user) + "-" +
                                                   std::to_string(b.low) + ": " + b.text);
                }
            }
            // (b) the windows show what the server holds.
            for (const auto& w : o.windowFaults) problems.emplace_back('b', w);
            // (c) nothing half made.
            // A draft left whole but partly updated is sound once the user
            // was told, which check (a) asks of every run not whole. A
            // deferral called off before a failed delete stands when a box
            // says so.
            const std::string calledOff = withDeferralsCalledOff(placed(before.dump), o.boxes);
            if (!asBefore && placed(o.dump) != placed(effect.dump) && !mailedLeft && !draftPartly &&
                (calledOff.empty() || placed(o.dump) != calledOff))
                problems.emplace_back('c', "the server's store is neither as before nor the whole effect; against "
                                           "the whole effect:" +
                                               difference(placed(effect.dump), placed(o.dump)));
            for (const auto& [check, text] : problems) ADD_FAILURE() << "(" << check << ") " << text;
        }
    }
    std::printf("[ sweep    ] %s %s: %zu server commands, %d faulted runs, %d on later connections\n", name,
                kind.empty() ? "all" : kind.c_str(), sent.size(), runs, elsewhere);
}

}  // namespace sweep
