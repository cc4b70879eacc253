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

#include "deadline.h"
#include "exuak.h"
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

// What a box tells of the command, by its message numbers: the user-level
// number says what the command came to, the low-level number why; a few
// low-level numbers say more than the reason (what was made and left where,
// or that the outcome is not known) and decide alone. Numbers in no row of
// the tables make the box unclassified, which fails the run: a new message
// is placed here before the sweep passes.
const std::map<int, BoxClass>& userClasses()
{
    static const std::map<int, BoxClass> table = [] {
        std::map<int, BoxClass> t;
        for (int n : {0,    1254, 1255, 1256, 1257, 1258, 1453, 1454, 1456, 1457, 1467, 1550, 1551, 1553,
                      1557, 1752, 1753, 1754, 1755, 1756, 1757, 1902, 1950, 1951, 1953, 1954, 1955, 1956,
                      1959, 1965, 1966, 1967, 1968, 2052, 2053, 2059, 2151, 2152, 2155, 2158, 2850, 2851,
                      2852, 2853, 3152, 3153, 3250, 3350, 3351, 3352, 3356, 3702})
            t[n] = BoxClass::NotDone;
        for (int n : {1268, 1269, 1270, 2061, 2231, 3155}) t[n] = BoxClass::Unknown;
        t[2058] = BoxClass::MailedLeftInOutTray;
        for (int n : {2224, 2225}) t[n] = BoxClass::CancellationStands;
        for (int n : {2055, 2220, 2223, 3357}) t[n] = BoxClass::WindowBehind;
        for (int n : {1758, 1760}) t[n] = BoxClass::NotListed;
        return t;
    }();
    return table;
}

// Low-level numbers: a reason (the user-level number decides), a lost reply
// (a "not done" turns into "not known"), or a class of its own.
enum class Low { Reason, LostReply, Decides };
struct LowRow {
    Low kind;
    BoxClass decides;
};
const std::map<int, LowRow>& lowClasses()
{
    static const std::map<int, LowRow> table = [] {
        std::map<int, LowRow> t;
        for (int n : {0,    1003, 1004, 1005, 1006, 1007, 1008, 1009, 1012, 1013, 1014, 1015, 1016,
                      1017, 1018, 1024, 1025, 1026, 1027, 1028, 1029, 1031, 1042, 1043, 1044})
            t[n] = {Low::Reason, BoxClass::Unclassified};
        // A reply that never came (1038) or came and could not be read
        // (1011, a protocol error): the request went out, and the box says
        // that it may have been carried out.
        for (int n : {1011, 1038}) t[n] = {Low::LostReply, BoxClass::Unclassified};
        for (int n : {1102, 2101, 2103, 2105, 2108, 2111, 2112}) t[n] = {Low::Reason, BoxClass::Unclassified};
        for (int n : {2118, 2120, 2208}) t[n] = {Low::Decides, BoxClass::NotDone};
        for (int n : {2227, 2251}) t[n] = {Low::Decides, BoxClass::MadeLeftInOutTray};
        for (int n : {2228, 2252}) t[n] = {Low::Decides, BoxClass::MadeLeftInWasteBasket};
        for (int n : {2229, 2230, 2253, 2254}) t[n] = {Low::Decides, BoxClass::Unknown};
        for (int n : {1271, 1272, 1274, 1282}) t[n] = {Low::Decides, BoxClass::PartlyStored};
        for (int n : {1273, 1275, 1276, 1277, 1281, 1283, 1284, 1285}) t[n] = {Low::Decides, BoxClass::Unknown};
        t[1286] = {Low::Reason, BoxClass::Unclassified};
        return t;
    }();
    return table;
}

BoxClass classify(const Box& box)
{
    const auto low = lowClasses().find(box.low);
    const auto user = userClasses().find(box.user);
    if (low == lowClasses().end()) return BoxClass::Unclassified;
    if (low->second.kind == Low::Decides) return low->second.decides;
    if (user == userClasses().end()) return BoxClass::Unclassified;
    if (low->second.kind == Low::LostReply && user->second == BoxClass::NotDone) return BoxClass::Unknown;
    return user->second;
}

bool hasClass(const std::vector<Box>& boxes, BoxClass c)
{
    return std::any_of(boxes.begin(), boxes.end(), [c](const Box& b) { return classify(b) == c; });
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
    const bool unknown = hasClass(boxes, BoxClass::Unknown);
    // The box names the message whose cancellation stands.
    auto told = [&](const std::string& title) {
        return unknown || std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                   return classify(b) == BoxClass::CancellationStands &&
                          b.text.find("'" + title + "'") != std::string::npos;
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

// Some of a rule's files stored, the rest as before: every server file of
// `after` is as `before` holds it or as `effect` holds it, and nothing but
// files differs from `before`.
bool partsPartlyStored(const std::string& before, const std::string& effect, const std::string& after)
{
    auto split = [](const std::string& dump, std::map<std::string, std::string>& files) {
        std::multiset<std::string> rest;
        std::istringstream in(dump);
        std::string line;
        while (std::getline(in, line)) {
            const auto f = testsupport::splitLogLine(line);
            if (f.size() >= 3 && f[0] == "file")
                files[f[1] + "\t" + f[2]] = line;
            else
                rest.insert(line);
        }
        return rest;
    };
    std::map<std::string, std::string> b, e, a;
    if (split(before, b) != split(after, a)) return false;
    split(effect, e);
    std::set<std::string> keys;
    for (const auto* m : {&b, &e, &a})
        for (const auto& kv : *m) keys.insert(kv.first);
    for (const auto& k : keys) {
        auto at = [&](const std::map<std::string, std::string>& m) { return m.count(k) != 0 ? m.at(k) : std::string(); };
        if (at(a) != at(b) && at(a) != at(e)) return false;
    }
    return true;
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
BoxClass classOf(const Box& box) { return classify(box); }
bool saysOutcomeUnknown(const Box& box) { return classify(box) == BoxClass::Unknown; }

namespace {

// A fault of the sweep: its specs (one, or two for a repair faulted after
// the first failure) and whether every reply that came was read (a
// refusal), so that the outcome is known.
struct Fault {
    std::string kind;
    std::vector<std::string> specs;
    bool refusal;
    std::string what;
    // A repair's faults: those that close the connection before a repair
    // step leave a store where the repair may stop; every run of the
    // repair may leave one of them when a box tells of it.
    bool repair = false;
};

// The server errors that a command is refused with: the plain refusal, the
// server's report that it lost the connection (the client then holds the
// connection for lost), and the codes that the client treats in a way of
// their own for that command: an item open elsewhere (delete, 165) and a
// name unknown (name check, 141). "No such file" (4202, on 171), "end of
// list" (680, on a listing) and the long-check question (4522) are left
// out: from a server that holds the file or the entries they would be a
// server that contradicts itself.
std::vector<long> refusalCodes(const std::string& code)
{
    std::vector<long> codes = {4003, 5003};
    if (code == "165") codes.push_back(681);
    if (code == "141") codes.push_back(650);
    return codes;
}

std::string refused(const Sent& s, long error)
{
    return "command-error=" + s.code + ":" + std::to_string(error) + ":" + std::to_string(s.nth);
}

// Whether the log holds a file transfer from `from` on.
bool transfers(const Outcome& o, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < std::min(to, o.log.size()); ++i)
        if (!o.log[i].empty() && (o.log[i][0] == "put" || o.log[i][0] == "get")) return true;
    return false;
}

bool struck(const Outcome& o)
{
    return std::any_of(o.log.begin(), o.log.end(), [](const auto& l) { return !l.empty() && l[0] == "fault"; });
}

}  // namespace

void sweepCommand(const char* name, bool local, const RunFn& runOnce, const std::string& kind, unsigned shape)
{
    // Each run has the deadline of a test of its own: a run that hangs still
    // fails, and a row with many faulted runs is not cut short by their sum
    // on a slow machine.
    const RunFn run = [&runOnce](const std::vector<std::string>& specs, bool act) {
        testsupport::setDeadline(testsupport::defaultDeadline());
        return runOnce(specs, act);
    };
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
        EXPECT_TRUE(effect.shownWhole) << "without faults the command's window does not show what it made";
    }
    if (!effect.local.empty()) {
        EXPECT_NE(before.local, effect.local) << "without faults the client's settings stay " << before.local;
    }
    int elsewhere = 0;
    const std::vector<Sent> sent = commandsOf(effect, &elsewhere);
    ASSERT_FALSE(sent.empty()) << "the command sent nothing";
    ASSERT_FALSE(::testing::Test::HasFailure());

    auto wanted = [&](const char* k) { return kind.empty() || kind == k; };
    std::vector<Fault> faults;
    for (const Sent& s : sent) {
        if (wanted("command-error"))
            for (long error : refusalCodes(s.code)) faults.push_back({"command-error", {refused(s, error)}, true, ""});
        if (wanted("close-after-command"))
            faults.push_back({"close-after-command", {"close-after-command=" + std::to_string(s.number)}, false, ""});
        if (s.reply == 0) continue;
        if (wanted("close-mid-block"))
            faults.push_back({"close-mid-block", {"close-mid-block=" + std::to_string(s.reply)}, false, ""});
        if (wanted("stall")) faults.push_back({"stall", {"stall=" + std::to_string(s.number)}, false, ""});
        if (wanted("malformed-reply")) {
            faults.push_back({"malformed-reply", {"malformed-reply=" + std::to_string(s.reply)}, false, ""});
            faults.push_back({"malformed-reply", {"bad-block=" + std::to_string(s.reply)}, false, ""});
        }
    }
    // The transfers of the command: without a transfer in the set-up,
    // every transfer of the connection is faulted alike; after set-up
    // transfers, each of the command's transfers in turn (transfer-only,
    // counted on the command's connection).
    const bool transferring = transfers(effect, effect.actStart, effect.log.size());
    const bool setupTransfers = transfers(effect, 0, effect.actStart);
    if (wanted("transfer") && transferring && !setupTransfers) {
        faults.push_back({"transfer", {"transfer-close=1"}, false, ""});
        faults.push_back({"transfer", {"transfer-refuse=4"}, true, ""});
        faults.push_back({"transfer", {"transfer-bad-count=1"}, false, ""});
    }
    if (wanted("transfer") && transferring && setupTransfers) {
        long onConnection = 0;
        for (std::size_t i = 0; i < effect.log.size(); ++i) {
            const auto& l = effect.log[i];
            if (l.empty()) continue;
            if (l[0] == "connect") onConnection = 0;
            if (l[0] != "put" && l[0] != "get") continue;
            ++onConnection;
            if (i < effect.actStart) continue;
            const std::string only = "transfer-only=" + std::to_string(onConnection);
            const std::string what = " (transfer " + std::to_string(onConnection) + ": " + l[0] + ")";
            faults.push_back({"transfer", {"transfer-close=1", only}, false, what});
            faults.push_back({"transfer", {"transfer-refuse=4", only}, true, what});
            faults.push_back({"transfer", {"transfer-bad-count=1", only}, false, what});
        }
    }
    if (kind == "transfer" && !transferring) {
        std::printf("[ sweep    ] %s transfer: the command transfers no file\n", name);
        GTEST_SKIP() << name << ": no transfer";
    }
    // Two faults: the first refused, then each command that the client
    // sends because of it (a put-back, a relisting, a second delete)
    // refused, or its connection closed before or in the middle of its
    // reply. The report on the refusal (180) is no repair.
    // The repairs run as two tests, after the refusal of every other
    // command each, so that ctest spreads them.
    const bool repairs = kind.empty() || kind.rfind("repair", 0) == 0;
    if (repairs) {
        for (std::size_t i = 0; i < sent.size(); ++i) {
            const Sent& s = sent[i];
            if (kind == "repair-odd" ? i % 2 == 0 : kind == "repair-even" ? i % 2 != 0 : false) continue;
            const std::string first = refused(s, 4003);
            const Outcome o = run({first}, true);
            int ignored = 0;
            // What the command goes on to send after it without the
            // refusal is no repair: the commands of the refused run beyond
            // those (by code) are.
            std::multiset<std::string> goesOn;
            for (const Sent& e : sent)
                if (e.number > s.number) goesOn.insert(e.code);
            // The runs closed before each repair come first: their stores
            // are where the repair may stop.
            std::vector<Fault> closed, others;
            for (const Sent& t : commandsOf(o, &ignored)) {
                if (t.number <= s.number || t.code == "180") continue;
                if (auto it = goesOn.find(t.code); it != goesOn.end()) {
                    goesOn.erase(it);
                    continue;
                }
                const std::string what = " then " + t.text;
                closed.push_back({"repair", {first, "close-after-command=" + std::to_string(t.number)}, false, what, true});
                others.push_back({"repair", {first, "server-error=" + std::to_string(t.number) + ":4003"}, true, what, true});
                if (t.reply != 0)
                    others.push_back({"repair", {first, "close-mid-block=" + std::to_string(t.reply)}, false, what, true});
            }
            faults.insert(faults.end(), closed.begin(), closed.end());
            faults.insert(faults.end(), others.begin(), others.end());
        }
        if (!kind.empty() && faults.empty()) {
            std::printf("[ sweep    ] %s repair: no command repairs after a refusal\n", name);
            GTEST_SKIP() << name << ": no command repairs after a refusal";
        }
    }

    int runs = 0;
    // The stores where the repairs after a refusal may stop, by the
    // refusal's spec.
    std::map<std::string, std::set<std::string>> stops;
    for (const Fault& f : faults) {
        std::string specs;
        for (const auto& sp : f.specs) specs += (specs.empty() ? "" : " ") + sp;
        const bool lost = !f.refusal;
        const std::string what = std::string(name) + " / " + specs + f.what;
        SCOPED_TRACE(what);
        ++runs;
        // A server that never answers: the client's limit of inactivity is
        // short for those runs alone (a second: every wait of the set-up
        // meets it too, on a loaded machine), so that each ends soon.
        struct ShortLimit {
            int saved;
            explicit ShortLimit(bool on) : saved(on ? ual_setreplytimeout(1000) : 0) {}
            ~ShortLimit()
            {
                if (saved != 0) ual_setreplytimeout(saved);
            }
        } shortLimit(f.kind == "stall");
        const Outcome o = run(f.specs, true);
        if (!struck(o)) {
            // A transfer fault strikes only the transfers of its direction
            // (a bad count only a download's data).
            if (f.kind != "transfer") ADD_FAILURE() << "the fault never struck";
            --runs;
            continue;
        }
        for (const auto& b : o.boxes)
            std::printf("[ box      ] %s | %s | %d-%d %s\n", name, specs.c_str(), b.user, b.low, b.text.c_str());
        if (f.repair && f.specs.back().rfind("close-after-command=", 0) == 0)
            stops[f.specs.front()].insert(placed(o.dump));
        // Whole: the command's local result, or the server's store and
        // what the command shows (the window it opens).
        const bool whole = local ? o.localWhole : placed(o.dump) == placed(effect.dump) && o.shownWhole;
        const bool asBefore = placed(o.dump) == placed(before.dump);
        // The outcomes granted to the row's shape (see sweepcore.h).
        const bool mailedLeft =
            !local && !whole && !asBefore && (shape & kMailsDraft) != 0 &&
            mailedAndLeft(placed(before.dump), placed(effect.dump), placed(o.dump));
        const bool draftPartly =
            !local && !whole && !asBefore && !mailedLeft && (shape & kEditsDraft) != 0 &&
            draftWholeButPartlyUpdated(placed(before.dump), placed(effect.dump), placed(o.dump));
        const bool partsPartly = !local && !whole && !asBefore && (shape & kStoresParts) != 0 &&
                                 partsPartlyStored(placed(before.dump), placed(effect.dump), placed(o.dump));
        std::vector<std::pair<char, std::string>> problems;
        // (a) told the truth, as the boxes' classes say it.
        auto said = [](const Box& b) { return std::to_string(b.user) + "-" + std::to_string(b.low) + ": " + b.text; };
        auto any = [&](std::initializer_list<BoxClass> cs) {
            return std::any_of(o.boxes.begin(), o.boxes.end(), [&](const Box& b) {
                return std::find(cs.begin(), cs.end(), classify(b)) != cs.end();
            });
        };
        for (const auto& b : o.boxes) {
            const BoxClass c = classify(b);
            if (c == BoxClass::Unclassified) problems.emplace_back('a', "a box in no class of the table: " + said(b));
            // Every reply read: the outcome is known.
            if (f.refusal && c == BoxClass::Unknown)
                problems.emplace_back('a', "every reply was read, yet it said the outcome is not known: " + said(b));
            // Something was done at the server and its reply lost: never
            // "not done".
            if (lost && !local && !asBefore && c == BoxClass::NotDone)
                problems.emplace_back('a', "the server's store changed and a reply was lost, yet it said not done: " +
                                               said(b));
            // Mailed and left: so only when the store shows it (or shows
            // the whole effect after a lost reply); some parts left stored:
            // never when the store is whole.
            if (c == BoxClass::MailedLeftInOutTray && !mailedLeft && !(lost && whole))
                problems.emplace_back('a', "the message was not mailed and left, yet it said " + said(b));
            if (c == BoxClass::PartlyStored && whole)
                problems.emplace_back('a', "the whole effect is stored, yet it said " + said(b));
            // Nothing changed at the server: nothing was made or left.
            if (!local && asBefore &&
                (c == BoxClass::MailedLeftInOutTray || c == BoxClass::MadeLeftInOutTray ||
                 c == BoxClass::MadeLeftInWasteBasket || c == BoxClass::CancellationStands ||
                 c == BoxClass::PartlyStored))
                problems.emplace_back('a', "the server's store is as before, yet it said " + said(b));
        }
        if (mailedLeft) {
            // Mailed: told so, or that the outcome is unknown; never that
            // it was not mailed.
            if (!any({BoxClass::MailedLeftInOutTray, BoxClass::Unknown}))
                problems.emplace_back('a', "mailed and left in the Out Tray, and the user was not told");
            for (const auto& b : o.boxes)
                if (classify(b) == BoxClass::NotDone) problems.emplace_back('a', "mailed, yet it said " + said(b));
        } else if (partsPartly) {
            if (!any({BoxClass::PartlyStored, BoxClass::Unknown}))
                problems.emplace_back('a', "parts of the rule were left stored, and no box says so");
        } else if (!whole) {
            // A warning whose reason is the lost connection tells as much
            // as an error box: nothing more reaches the server.
            const bool told =
                o.result != 0 ||
                any({BoxClass::NotDone, BoxClass::Unknown, BoxClass::MailedLeftInOutTray, BoxClass::MadeLeftInOutTray,
                     BoxClass::MadeLeftInWasteBasket, BoxClass::CancellationStands, BoxClass::PartlyStored, BoxClass::NotListed}) ||
                std::any_of(o.boxes.begin(), o.boxes.end(),
                            [](const Box& b) { return b.low == 1012 || b.low == 1042 || b.low == 1043; });
            if (!told) problems.emplace_back('a', "not done, and the user was not told");
        } else {
            for (const auto& b : o.boxes) {
                const BoxClass c = classify(b);
                if (c == BoxClass::WindowBehind || c == BoxClass::Unclassified) continue;
                if (lost && (c == BoxClass::Unknown || c == BoxClass::MailedLeftInOutTray ||
                             c == BoxClass::MadeLeftInOutTray))
                    continue;
                problems.emplace_back('a', "done, yet it said " + said(b));
            }
        }
        // The client's own settings: as before the command when the server
        // holds the store as before, as after the run without faults when
        // it holds the whole effect; either when a box says that the
        // outcome is not known.
        if (o.local != before.local || o.local != effect.local) {
            const bool unknown = hasClass(o.boxes, BoxClass::Unknown);
            const bool storeBefore = asBefore, storeEffect = placed(o.dump) == placed(effect.dump);
            if (o.local != before.local && o.local != effect.local)
                problems.emplace_back('a', "the client's settings are neither as before nor as the command sets them: " +
                                               o.local);
            else if (!unknown && storeBefore && !storeEffect && o.local != before.local)
                problems.emplace_back('a', "the server holds the settings as before, the client holds " + o.local +
                                               " (before: " + before.local + ")");
            else if (!unknown && storeEffect && !storeBefore && o.local != effect.local)
                problems.emplace_back('a', "the server holds the new settings, the client holds " + o.local +
                                               " (set: " + effect.local + ")");
        }
        // (b) the windows show what the server holds.
        for (const auto& w : o.windowFaults) problems.emplace_back('b', w);
        // (c) nothing half made.
        // A draft left whole but partly updated is sound once the user
        // was told, which check (a) asks of every run not whole. A
        // deferral called off before a failed delete stands when a box
        // says so.
        const std::string calledOff = withDeferralsCalledOff(placed(before.dump), o.boxes);
        // A repair that failed leaves what it found, when a box says what
        // was left where or that the outcome is not known.
        const bool leftUnrepaired =
            f.repair && stops[f.specs.front()].count(placed(o.dump)) != 0 &&
            any({BoxClass::Unknown, BoxClass::PartlyStored, BoxClass::MadeLeftInOutTray,
                 BoxClass::MadeLeftInWasteBasket, BoxClass::MailedLeftInOutTray, BoxClass::CancellationStands});
        if (!asBefore && placed(o.dump) != placed(effect.dump) && !mailedLeft && !draftPartly && !partsPartly &&
            !leftUnrepaired && (calledOff.empty() || placed(o.dump) != calledOff))
            problems.emplace_back('c', "the server's store is neither as before nor the whole effect; against "
                                       "the whole effect:" +
                                           difference(placed(effect.dump), placed(o.dump)));
        for (const auto& [check, text] : problems) ADD_FAILURE() << "(" << check << ") " << text;
    }
    std::printf("[ sweep    ] %s %s: %zu server commands, %d faulted runs, %d on later connections\n", name,
                kind.empty() ? "all" : kind.c_str(), sent.size(), runs, elsewhere);
}

}  // namespace sweep
