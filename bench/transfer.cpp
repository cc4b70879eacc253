// File transfer throughput: the client library against the emulator over
// loopback, beside a reference that moves the same bytes in the same
// acknowledged blocks with bare socket calls on the same kind of session.
// Prints MB/s for both and the client's share of the reference: the median
// of paired rounds (client and reference one after the other), with the
// range of the rounds' ratios beside it.
//
// Where a small download goes (callgrind, 1 KiB in blocks of 1024 and
// 4104): about 3,300 instructions in the client against 800 in the
// reference, about one microsecond; nearly half of the difference is the
// stdio stream the transfer keeps for its local file (fdopen, setvbuf,
// fwrite, fclose, and one fcntl call). Everything else is waiting: for the
// emulator, for the scheduler and, with the local file on a disk, for the
// file system (truncating and writing back the file took half of a 1 KiB
// download on ext4), which is why the files live in /dev/shm here.
//
// The bench, the emulator and its sessions run on one CPU
// (benchsupport::pinToOneCpu), so that the client and the reference meet
// the emulator in the same conditions; unpinned, each side of a round
// trip may run on the other's CPU or on another, which changes the cost of
// a round trip more than the client does.
//
//   bench_transfer [--quick]
//
// The emulator listens on port 5150: run it inside a private network
// namespace, e.g.
//   unshare -n bash -c 'ip link set lo up && taskset -c 7 bench_transfer'
#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "benchsupport.h"
#include "exuak.h"

namespace {

pid_t gServer = -1;

std::string gWorkFile;

bool exchange(std::initializer_list<UalField> fields, std::vector<std::string>* out = nullptr)
{
    UalStatus st{};
    char buf[UAL_MSGSIZE];
    if (ual_packcommand(&st, buf, fields) || ual_sendcommand(&st, buf) || ual_recvreply(&st, buf)) return false;
    char* f[UAL_MAXFIELDS];
    if (ual_unpackreply(&st, buf, f, UAL_MAXFIELDS)) return false;
    if (out) out->assign(f, f + UAL_MAXFIELDS);
    return std::atoi(f[4]) == 0;
}

bool login(const char* blockSize)
{
    UalStatus st{};
    ual_initialise(&st);
    ual_setenv(&st, UAL_ENV_BLOCKSIZE | UAL_TEXT, blockSize, -1);
    if (ual_connect(&st, 7, "127.0.0.1") != 0) return false;
    std::vector<std::string> open;
    if (!exchange({{0 | UAL_INT, 100}, {1 | UAL_INT, 0}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 16ul},
                   {5 | UAL_TEXT, "Motif Client Version A.01.01.00"}, {6 | UAL_INT, 1}, {7 | UAL_TEXT, ""},
                   {8 | UAL_INT, 0}, {10 | UAL_TEXT, "demo"}},
                  &open))
        return false;
    gWorkFile = open[11];
    const int ref = std::atoi(open[1].c_str());
    return exchange({{0 | UAL_INT, 102}, {1 | UAL_INT, ref}, {2 | UAL_INT, 0}, {3 | UAL_ULONG, 1ul},
                     {4 | UAL_TEXT, "demo"}, {5 | UAL_TEXT, "amberlin"}, {6 | UAL_INT, -1}, {7 | UAL_TEXT, ""},
                     {8 | UAL_TEXT, ""}, {9 | UAL_LONG, 0l}});
}

// --- the reference: bare socket calls ------------------------------------

int gFd;
unsigned gBlock;

bool sendAll(const void* p, size_t n)
{
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t w = send(gFd, c, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        c += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
bool recvAll(void* p, size_t n)
{
    char* c = static_cast<char*>(p);
    while (n > 0) {
        const ssize_t r = recv(gFd, c, n, 0);
        if (r <= 0) return false;
        c += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}
void be16(unsigned char* p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

bool sendMessage(const unsigned char* msg, size_t len)
{
    unsigned char block[4104];
    size_t off = 0, left = len;
    do {
        const size_t n = std::min(left, static_cast<size_t>(gBlock - 8));
        left -= n;
        be16(block, static_cast<unsigned>(n + 8));
        be16(block + 2, static_cast<unsigned>(len));
        be16(block + 4, static_cast<unsigned>(left));
        be16(block + 6, 0);
        std::memcpy(block + 8, msg + off, n);
        if (!sendAll(block, n + 8)) return false;
        off += n;
        unsigned char ack[8];
        if (left > 0 && !recvAll(ack, 8)) return false;
    } while (left > 0);
    return true;
}

// Reads a block as the client does: one recv of up to a whole block (the
// server sends nothing past a block before it is acknowledged or the next
// message is asked for), and more only when the block has not all come.
size_t recvMessage(unsigned char* msg)
{
    size_t len = 0;
    for (;;) {
        unsigned char block[4104];
        const ssize_t r = recv(gFd, block, gBlock, 0);
        if (r <= 0) return 0;
        size_t got = static_cast<size_t>(r);
        if (got < 8 && !recvAll(block + got, 8 - got)) return 0;
        got = std::max(got, static_cast<size_t>(8));
        const unsigned length = block[0] << 8 | block[1], left = block[4] << 8 | block[5];
        if (length < 8 || length > gBlock || got > length) return 0;
        if (!recvAll(block + got, length - got)) return 0;
        std::memcpy(msg + len, block + 8, length - 8);
        len += length - 8;
        if (left == 0) return len;
        const unsigned char ack[8] = {0, 8, 0, 0, 0, 0, 0, 1};
        if (!sendAll(ack, 8)) return 0;
    }
}

// The client's lowest share of the reference's speed that passes.
constexpr double kLeastRatio = 0.9;

const unsigned char kMarker[6] = {0x02, 0x1C, 0x35, 0x31, 0x1C, 0x03};

size_t request(unsigned char* m, unsigned type, const std::string& name, unsigned flags)
{
    std::memset(m, 0, 142);
    std::memcpy(m, kMarker, 6);
    be16(m + 6, type);
    std::memcpy(m + 8, name.data(), name.size());
    be16(m + 136, flags);
    if (type == 0) {
        m[140] = 1;
        return 142;
    }
    return 138;
}

bool referenceUpload(const std::string& path)
{
    gFd = gDataBlock.socket;
    gBlock = static_cast<unsigned>(gDataBlock.settings.maxBlockSize);
    const int fd = open(path.c_str(), O_RDONLY);
    unsigned char m[4108], in[4108];
    if (!sendMessage(m, request(m, 0, gWorkFile, 4)) || !recvMessage(in)) return false;
    std::memcpy(m, kMarker, 6);
    be16(m + 6, 1);
    for (;;) {
        const ssize_t n = read(fd, m + 10, 4086);
        if (n <= 0) break;
        be16(m + 8, static_cast<unsigned>(n));
        if (!sendMessage(m, static_cast<size_t>(n) + 10) || !recvMessage(in)) return false;
    }
    close(fd);
    be16(m + 6, 4);
    be16(m + 8, 30);
    be16(m + 10, 0);
    return sendMessage(m, 12) && recvMessage(in) && in[8] == 0 && in[9] == 0;
}

bool referenceDownload(const std::string& path)
{
    gFd = gDataBlock.socket;
    gBlock = static_cast<unsigned>(gDataBlock.settings.maxBlockSize);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    unsigned char m[4108], in[4108];
    if (!sendMessage(m, request(m, 2, gWorkFile, 4 | 8)) || !recvMessage(in)) return false;
    if (!sendMessage(m, request(m, 2, gWorkFile, 4))) return false;
    std::memcpy(m, kMarker, 6);
    be16(m + 6, 5);
    be16(m + 8, 0);
    be16(m + 10, 0);
    for (;;) {
        if (!recvMessage(in)) return false;
        if ((in[6] << 8 | in[7]) != 3) break;
        const size_t n = static_cast<size_t>(in[8] << 8 | in[9]);
        if (write(fd, in + 10, n) != static_cast<ssize_t>(n)) return false;
        if (!sendMessage(m, 12)) return false;
    }
    close(fd);
    return true;
}

// --- measuring ----------------------------------------------------------

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double seconds(const std::function<bool()>& run, int repeat, bool* ok)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i)
        if (!run()) *ok = false;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::setbuf(stdout, nullptr);
    benchsupport::printPinning("bench_transfer", benchsupport::pinToOneCpu(), false);
    if (!benchsupport::startEmulator(SIMSERVER_PATH, AMBERLIN_MAILBOX, &gServer)) {
        std::fprintf(stderr, "bench_transfer: the emulator did not start\n");
        return 2;
    }
    // The local files live in memory (/dev/shm) when the machine has it: on
    // a disk, truncating and writing back the downloaded file takes about
    // half of a 1 KiB download and varies with the disk's other work, which
    // would swamp the difference between the two.
    const bool inMemory = access("/dev/shm", W_OK | X_OK) == 0;
    std::string pattern = std::string(inMemory ? "/dev/shm" : "/tmp") + "/amlbenchXXXXXX";
    char* dir = mkdtemp(pattern.data());
    if (dir == nullptr) return 2;
    std::printf("local files in %s\n", dir);
    const std::string up = std::string(dir) + "/up", down = std::string(dir) + "/down";

    // Paired rounds: in each round the client and the reference move the
    // same bytes the same number of times, one right after the other (the
    // order swapped every round), and the round gives one ratio. The figure
    // is the median of the rounds' ratios, so that a burst of load on a busy
    // machine, which slows one round of both alike or one side of a single
    // round, does not decide it.
    struct Size {
        const char* name;
        size_t bytes;
        int repeat;  // transfers a round
        int rounds;
    };
    const Size sizes[] = {{"1 KiB", 1024, quick ? 20 : 100, quick ? 7 : 31},
                          {"1 MiB", 1 << 20, quick ? 2 : 5, quick ? 5 : 15},
                          {"16 MiB", 16u << 20, 1, quick ? 3 : 7}};
    bool ok = true;
    double worst = 1e9;
    std::printf("%-7s %-6s %-9s %12s %12s %7s %15s\n", "size", "block", "direction", "client MB/s", "ref MB/s",
                "ratio", "ratio range");
    for (const char* block : {"1024", "4104"}) {
        if (!login(block)) {
            std::fprintf(stderr, "bench_transfer: login failed\n");
            ok = false;
            break;
        }
        for (const Size& s : sizes) {
            std::string bytes(s.bytes, '\0');
            for (size_t i = 0; i < s.bytes; ++i) bytes[i] = static_cast<char>(i * 31);
            FILE* f = std::fopen(up.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            UalStatus st{};
            const double mb = static_cast<double>(s.bytes) * s.repeat / 1e6;
            const std::function<bool()> runs[2][2] = {
                {[&] { return ual_sendfile(&st, up.c_str(), gWorkFile.c_str(), 4) == 0; },
                 [&] { return referenceUpload(up); }},
                {[&] { return ual_recvfile(&st, down.c_str(), gWorkFile.c_str(), 4) == 0; },
                 [&] { return referenceDownload(down); }}};
            for (int d = 0; d < 2; ++d) {
                std::vector<double> client, reference, ratios;
                for (int round = 0; round < s.rounds; ++round) {
                    double c = 0, r = 0;
                    if (round % 2 == 0) {
                        c = seconds(runs[d][0], s.repeat, &ok);
                        r = seconds(runs[d][1], s.repeat, &ok);
                    } else {
                        r = seconds(runs[d][1], s.repeat, &ok);
                        c = seconds(runs[d][0], s.repeat, &ok);
                    }
                    client.push_back(c);
                    reference.push_back(r);
                    ratios.push_back(r / c);
                }
                const double ratio = median(ratios);
                worst = std::min(worst, ratio);
                std::printf("%-7s %-6s %-9s %12.1f %12.1f %7.2f %7.2f..%-6.2f\n", s.name, block,
                            d ? "download" : "upload", mb / median(client), mb / median(reference), ratio,
                            *std::min_element(ratios.begin(), ratios.end()),
                            *std::max_element(ratios.begin(), ratios.end()));
            }
        }
        UalStatus st{};
        ual_disconnect(&st);
    }
    std::printf("lowest median ratio: %.2f (must be at least %.2f)\n", worst, kLeastRatio);
    benchsupport::stop(gServer);
    std::system((std::string("rm -rf ") + dir).c_str());
    if (!ok) {
        std::fprintf(stderr, "bench_transfer: a transfer failed\n");
        return 1;
    }
    return worst >= kLeastRatio ? 0 : 1;
}
