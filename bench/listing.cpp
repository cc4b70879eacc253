// Listing a container into the registry, at 1,000, 10,000 and 40,000
// entries, each figure per entry so that growth with the size shows (a
// registry that walks its list at every append costs more per entry the
// longer the list is):
//  (a) the registry alone: appending N entries with Uwl_AddChildToWin,
//      beside a bare reference that allocates the same blocks, copies the
//      same texts and links them by hand with a tail pointer;
//  (b) the listing against the emulator over loopback (Imi_PrepareList,
//      then Imi_ListChildren in batches of IMI_LISTBATCH, each batch after
//      the entry with the highest ItemRef, as the object layer lists new
//      entries), beside the same commands and replies exchanged through the
//      protocol library alone, without the registry.
// Each size is measured in paired rounds: the client and its reference one
// right after the other, the order swapped every round; a round gives one
// ratio, and the ratio printed is the median of the rounds'. Prints the
// client's CPU and wall time per entry for both (medians), the client's CPU
// above the bare exchange, and the ratios. Exits 1 only when a listing
// fails or lists a wrong number of entries: the figures are for reading.
//
//   bench_listing [--quick]
//
// Runs on one CPU with the emulator it starts (benchsupport::pinToOneCpu).
// The emulator listens on port 5150: run it inside a private network
// namespace, e.g.
//   unshare -n bash -c 'ip link set lo up && taskset -c 7 bench_listing'
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bareexchange.h"
#include "benchsupport.h"
#include "errrec.h"
#include "exuak.h"
#include "gconfig.h"
#include "iserver.h"
#include "uwinlist.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchsupport::cpuNow;
using benchsupport::median;

const int kSizes[] = {1000, 10000, 40000};

pid_t gServer = -1;

struct Timing {
    double cpu;
    double wall;
};

// Runs work once and gives its CPU and wall seconds; false when it failed.
template <typename Work>
bool timed(Work work, Timing* t)
{
    const auto w0 = Clock::now();
    const double c0 = cpuNow();
    const bool ok = work();
    t->cpu = cpuNow() - c0;
    t->wall = std::chrono::duration<double>(Clock::now() - w0).count();
    return ok;
}

// The texts of an entry as an In Tray lists them.
const char* const kTitle = "Status report 12345";
const char* const kCreator = "Smith\x1dJohn\x1dJ\x1d\x1dSales\x1d\x1d\x1d\x1d" "Acme\x1dUS";

// (a) ---------------------------------------------------------------------------

// The bare reference: the same blocks (record plus five texts), the same
// copies, linked at a tail kept by hand.
struct BareEntry {
    BareEntry* prev;
    BareEntry* next;
    ItemAttributes attr;
};

bool bareAppend(int n)
{
    BareEntry* first = nullptr;
    BareEntry* last = nullptr;
    const char* texts[5] = {kTitle, "", "", "", kCreator};
    for (int i = 0; i < n; ++i) {
        size_t lengths[5], total = 0;
        for (int k = 0; k < 5; ++k) total += (lengths[k] = std::strlen(texts[k])) + 1;
        auto* e = static_cast<BareEntry*>(std::malloc(sizeof(BareEntry) + total));
        if (e == nullptr) return false;
        *e = BareEntry{};
        char* area = reinterpret_cast<char*>(e + 1);
        char** fields[5] = {&e->attr.Title, &e->attr.Text21, &e->attr.DeferralRef, &e->attr.Text23, &e->attr.Creator};
        for (int k = 0; k < 5; ++k) {
            std::memcpy(area, texts[k], lengths[k] + 1);
            *fields[k] = area;
            area += lengths[k] + 1;
        }
        e->attr.ItemRef = static_cast<std::uint32_t>(i + 1);
        e->prev = last;
        (last != nullptr ? last->next : first) = e;
        last = e;
    }
    while (first != nullptr) {
        BareEntry* next = first->next;
        std::free(first);
        first = next;
    }
    return true;
}

bool registryAppend(int n)
{
    WindowRecord* win = Uwl_AddNewWin("box", "", "", "", "");
    if (win == nullptr) return false;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        ChildRecord* c = Uwl_AddChildToWin(win, kTitle, "", "", "", kCreator);
        if (c == nullptr) ok = false;
        else c->Attr.ItemRef = static_cast<std::uint32_t>(i + 1);
    }
    ok = ok && Uwl_CountChildren(win) == n;
    Uwl_DeleteWin(win);
    return ok;
}

// Runs the two sides of a paired round one right after the other: the
// client first in even rounds, the reference first in odd ones.
template <typename Client, typename Reference>
bool inTurn(int round, Client client, Reference reference)
{
    if (round % 2 == 0) {
        const bool ok = client();
        return reference() && ok;
    }
    const bool ok = reference();
    return client() && ok;
}

bool registryAlone(bool quick)
{
    std::printf("(a) appending to the registry alone (CPU per entry: medians of paired rounds; ratio: median of the"
                " rounds' ratios)\n");
    std::printf("  %8s %14s %14s %8s\n", "entries", "registry ns", "bare ns", "ratio");
    bool ok = true;
    for (int n : kSizes) {
        const int rounds = quick ? 3 : (n > 10000 ? 5 : 11);
        std::vector<double> reg, bare, ratio;
        for (int r = 0; r < rounds; ++r) {
            Timing a{}, b{};
            ok = inTurn(
                     r, [&] { return timed([n] { return registryAppend(n); }, &a); },
                     [&] { return timed([n] { return bareAppend(n); }, &b); }) &&
                 ok;
            reg.push_back(a.cpu);
            bare.push_back(b.cpu);
            ratio.push_back(a.cpu / b.cpu);
        }
        const double perReg = median(reg) / n * 1e9, perBare = median(bare) / n * 1e9;
        std::printf("  %8d %14.1f %14.1f %8.2f\n", n, perReg, perBare, median(ratio));
    }
    return ok;
}

// (b) ---------------------------------------------------------------------------

// A mailbox whose Filing Cabinet holds one folder per size with that many
// entries.
std::string folderName(int n) { return "List of " + std::to_string(n); }

bool writeMailbox(const std::string& dir)
{
    std::error_code ec;
    fs::copy(AMBERLIN_MAILBOX, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    std::ofstream s(dir + "/store/demo", std::ios::trunc);
    s << "setting\twaste-days\t7\nsetting\tprint-command\tlpr\nsetting\tread-size\t100\n\n";
    for (int n : kSizes) {
        s << "folder\tFiling Cabinet\t" << folderName(n) << "\n";
        for (int i = 0; i < n; ++i) {
            s << "text\tFiling Cabinet/" << folderName(n) << "\tStatus report " << i + 1
              << "\ncreator\tSmith\\x1dJohn\\x1dJ\\x1d\\x1dSales\\x1d\\x1d\\x1d\\x1dAcme\\x1dUS\ncreated\t"
              << 1765180800 + i * 60 << "\n| Report " << i + 1 << "\n";
        }
    }
    return static_cast<bool>(s);
}

// The client: opening the folder's list and listing it into a record, in
// batches after the highest ItemRef held.
bool clientListing(int parentList, std::uint32_t itemRef, int n)
{
    int list = -1, count = -1;
    if (Imi_PrepareList(parentList, itemRef, &list, &count) != 0 || count != n) return false;
    WindowRecord* win = Uwl_AddNewWin("folder", "", "", "", "");
    win->ListRef = list;
    bool ok = Imi_ListChildren(win, nullptr) == 0;
    while (ok && Uwl_CountChildren(win) < n) {
        const int before = Uwl_CountChildren(win);
        ok = Imi_ListChildren(win, Uwl_FindLastChildRef(win)) == 0 && Uwl_CountChildren(win) > before;
    }
    ok = ok && Uwl_CountChildren(win) == n;
    Imi_CancelItem(list);
    Uwl_DeleteWin(win);
    return ok;
}

bool listings(bool quick)
{
    std::printf("(b) listing a folder from the emulator: the client (Imi_PrepareList + Imi_ListChildren into the"
                " registry) beside the same exchange through the protocol library alone, in paired rounds (per entry: medians;"
                " above bare: median of the rounds' differences; x: median of the rounds' ratios)\n");
    // The folders are entries of the Filing Cabinet (the root's entry 4).
    int cabinet = -1, count = -1;
    if (Imi_PrepareList(gUserFolderRef, 4, &cabinet, &count) != 0) {
        std::printf("  the Filing Cabinet does not open: %d %s\n", tGlobalError.lowNumber, tGlobalError.lowText);
        return false;
    }
    WindowRecord* fc = Uwl_AddNewWin("Filing Cabinet", "", "", "", "");
    fc->ListRef = cabinet;
    if (Imi_ListChildren(fc, nullptr) != 0) return false;

    std::printf("  %8s %13s %13s %13s %13s %13s %8s %8s\n", "entries", "client us/e", "bare us/e", "above bare",
                "client wall", "bare wall", "CPU x", "wall x");
    std::printf("  %8s %13s %13s %13s %13s %13s %8s %8s\n", "", "(CPU)", "(CPU)", "ms (CPU)", "us/e", "us/e", "", "");
    bool ok = true;
    for (int n : kSizes) {
        ChildRecord* folder = nullptr;
        for (ChildRecord* c = fc->FirstChild; c != nullptr; c = c->Next)
            if (folderName(n) == c->Attr.Title) folder = c;
        if (folder == nullptr) {
            std::printf("  no folder \"%s\"\n", folderName(n).c_str());
            ok = false;
            continue;
        }
        const std::uint32_t ref = folder->Attr.ItemRef;
        // Paired rounds, the order swapped every round.
        const int rounds = quick ? 3 : (n > 10000 ? 5 : 9);
        std::vector<double> cCpu, bCpu, cWall, bWall, above, cpuRatio, wallRatio;
        for (int r = 0; r < rounds; ++r) {
            Timing c{}, b{};
            ok = inTurn(
                     r, [&] { return timed([&] { return clientListing(cabinet, ref, n); }, &c); },
                     [&] { return timed([&] { return benchsupport::bareListing(cabinet, ref, n); }, &b); }) &&
                 ok;
            cCpu.push_back(c.cpu);
            bCpu.push_back(b.cpu);
            cWall.push_back(c.wall);
            bWall.push_back(b.wall);
            above.push_back(c.cpu - b.cpu);
            cpuRatio.push_back(c.cpu / b.cpu);
            wallRatio.push_back(c.wall / b.wall);
        }
        std::printf("  %8d %13.2f %13.2f %13.1f %13.2f %13.2f %8.2f %8.2f\n", n, median(cCpu) / n * 1e6,
                    median(bCpu) / n * 1e6, median(above) * 1e3, median(cWall) / n * 1e6, median(bWall) / n * 1e6,
                    median(cpuRatio), median(wallRatio));
    }
    Uwl_DeleteWin(fc);
    Imi_CancelItem(cabinet);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::setbuf(stdout, nullptr);
    benchsupport::printPinning("bench_listing", benchsupport::pinToOneCpu(), false);
    tGlobalConfig = Sco_DefaultConfiguration();
    bool ok = registryAlone(quick);

    char dir[] = "/tmp/amllistingXXXXXX";
    if (mkdtemp(dir) == nullptr) return 2;
    const std::string mailbox = std::string(dir) + "/mailbox";
    if (!writeMailbox(mailbox) || !benchsupport::startEmulator(SIMSERVER_PATH, mailbox, &gServer)) {
        std::fprintf(stderr, "bench_listing: the emulator did not start\n");
        benchsupport::stop(gServer);
        return 2;
    }
    std::snprintf(tGlobalConfig.ServerName, sizeof tGlobalConfig.ServerName, "127.0.0.1");
    std::snprintf(tGlobalConfig.UserName, sizeof tGlobalConfig.UserName, "DEMO/ORG");
    std::snprintf(tGlobalConfig.LocalCharSet, sizeof tGlobalConfig.LocalCharSet, "ISO8859_1");
    tGlobalConfig.HostTraceLevel = 0;
    int stamp = 0;
    if (Imi_Login("amberlin", &stamp) <= 0) {
        std::fprintf(stderr, "bench_listing: login failed: %d %s\n", tGlobalError.lowNumber, tGlobalError.lowText);
        ok = false;
    } else {
        ok = listings(quick) && ok;
        Imi_Disconnect();
    }
    benchsupport::stop(gServer);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!ok) std::fprintf(stderr, "bench_listing: a listing failed\n");
    return ok ? 0 : 1;
}
