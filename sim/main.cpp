// ctvsim: a simulated CTV on loopback, for tests and for trying the console without hardware.
#include "agent.h"
#include "cmclean.h"
#include "configfiles.h"
#include "device.h"
#include "discovery.h"
#include "download.h"
#include "filterfiles.h"
#include "upstreamchange.h"
#include "image.h"
#include "tftp.h"

#include <arpa/inet.h>
#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef CTVSIM_DEFAULT_IMAGE
#define CTVSIM_DEFAULT_IMAGE "ctv-default.img"
#endif

namespace {

// Set only by onSignal and read by the loop at the end of main; volatile sig_atomic_t is the type
// a signal handler may write and the interrupted code may then read.
volatile sig_atomic_t g_stop = 0;
// Created in main before any handler is installed, so onSignal never writes to -1; the read end is
// registered with the agent's select loop, so a signal also shows up there as a readable
// descriptor.
int g_wakePipe[2] = {-1, -1};

// Does only async-signal-safe work: it sets the flag and writes one byte to the pipe.
void onSignal(int)
{
    g_stop = 1;
    const char byte = 0;
    // Wakes the select() of the agent loop; nothing to do if the pipe is full.
    [[maybe_unused]] ssize_t n = write(g_wakePipe[1], &byte, 1);
}

// Drains the wake pipe so its read end stops being readable; otherwise every later select would
// return at once. If more than 64 bytes have piled up, the rest are read on the next pass.
void onWake(int fd, void *)
{
    char buffer[64];
    [[maybe_unused]] ssize_t n = read(fd, buffer, sizeof buffer);
}

// Printed to stdout by --help and to stderr after every usage error.
const char kUsage[] =
    "usage: ctvsim [options]\n"
    "  --listen ADDR:PORT        loopback address to serve (default 127.0.0.1:1161)\n"
    "  --image FILE              device image (default: ctv-default.img of the sources); repeated,\n"
    "                            each later image adds its objects to the earlier ones\n"
    "  --read-community TEXT     read community (default public)\n"
    "  --write-community TEXT    read-write community (default private)\n"
    "  --modems N                replace the image's cable modems by N generated ones\n"
    "  --modem-ip BASE           the modems' addresses in the CTV's table: BASE, BASE+1, ... (loopback)\n"
    "  --without OID             serve no object OID (a missing cell of a table); repeatable\n"
    "  --cards K                 replace the image's cards by a master card and K upstream cards\n"
    "  --no-master               with --cards: slot 0 is empty instead of holding the master card\n"
    "  --files DIR               serve and store the files of DIR by TFTP (plain names only)\n"
    "  --tftp-port PORT          the TFTP server's port (default 69)\n"
    "  --events FILE             log every set and every transfer to FILE, one line each\n"
    "  --drop                    never answer (the client times out)\n"
    "  --delay MS                answer every request MS milliseconds late\n"
    "  --error PREFIX=STATUS     answer requests for objects under PREFIX with STATUS\n"
    "                            (a number or tooBig, noSuchName, badValue, readOnly, genErr)\n"
    "  --set-fault OID=VALUE:F   a set that gives OID the INTEGER VALUE is dropped (F drop) or answered\n"
    "                            with the error status F; other values are taken\n"
    "  --repeat-getnext          get-next of an existing object answers that same object\n"
    "  --endless ENTRY           the columns of the table whose entry is ENTRY never end; repeatable\n"
    "  --ready-after N           a download control answers readyForDownLoad after N reads\n"
    "  --never-ready             fault: a download control never gets ready\n"
    "  --lqb-status CODE         the status downloadToLQB leaves (default 9 when usdbfile arrived, else 3)\n"
    "  --discovery ADDR:PORT     answer discovery datagrams received on ADDR:PORT (a loopback broadcast\n"
    "                            address, e.g. 127.255.255.255:6667)\n"
    "  --mac XX:XX:XX:XX:XX:XX   the MAC address discovery reports (default 02:00:00:00:00:01)\n"
    "  --discovery-value N       the value a find reply carries (decimal or 0x hex, default 0x01020304)\n"
    "  --sys-object-id OID       sysObjectID.0 (default 1.3.6.1.4.1.32473.2.20)\n";

// Exit status 2 marks bad options or bad input; main uses 1 for sockets it cannot open and for an
// agent that fails to install.
int usageError(const std::string &message)
{
    std::fprintf(stderr, "ctvsim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Decimal only, from 0 to max. An explicit sign is refused, because strtoul would turn "-1" into a
// huge value. Trailing characters fail the end check, so "70000" with max 65535 and "12x" both
// give false. Leading blanks pass, since strtoul skips them. On failure out may still have been
// written.
bool parseUnsigned(const char *text, unsigned long max, unsigned long &out)
{
    if (!text || !*text || *text == '-' || *text == '+')
        return false;
    errno = 0;
    char *end = nullptr;
    out = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && out <= max;
}

// Communities go into net-snmp's configuration lines, whose words end at blanks and quotes.
bool validCommunity(const std::string &text)
{
    // Examples: "public" passes; "my comm" fails on the blank; a 33-character word fails on
    // length.
    return !text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char ch) {
        return ch > ' ' && ch < 0x7f && ch != '"' && ch != '\'' && ch != '#';
    });
}

// Takes either one of the five names or a number from 1 to SNMP_ERR_INCONSISTENTNAME. Zero is
// refused because it is noError. For example, "genErr" gives SNMP_ERR_GENERR and "5" gives 5.
bool parseErrorStatus(const std::string &text, int &status)
{
    static const struct { const char *name; int status; } names[] = {
        {"tooBig", SNMP_ERR_TOOBIG},     {"noSuchName", SNMP_ERR_NOSUCHNAME}, {"badValue", SNMP_ERR_BADVALUE},
        {"readOnly", SNMP_ERR_READONLY}, {"genErr", SNMP_ERR_GENERR},
    };
    for (const auto &n : names)
        if (text == n.name) {
            status = n.status;
            return true;
        }
    unsigned long v = 0;
    if (!parseUnsigned(text.c_str(), SNMP_ERR_INCONSISTENTNAME, v) || v == 0)
        return false;
    status = static_cast<int>(v);
    return true;
}

// "127.x.y.z:port" into net-snmp's transport spec; only loopback addresses are accepted.
bool parseListen(const std::string &text, std::string &spec, std::string &host, std::string &error)
{
    const size_t colon = text.rfind(':');
    host = colon == std::string::npos ? text : text.substr(0, colon);
    unsigned long port = 161;
    if (colon != std::string::npos && (!parseUnsigned(text.c_str() + colon + 1, 65535, port) || port == 0)) {
        error = "bad port in --listen " + text;
        return false;
    }
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1) {
        error = "--listen needs an IPv4 address: " + text;
        return false;
    }
    if ((ntohl(a.s_addr) >> 24) != 127) {
        error = "refusing to listen on " + host + ": only loopback addresses (127.0.0.0/8) are served";
        return false;
    }
    spec = "udp:" + host + ":" + std::to_string(port);
    return true;
}

// What init_master_agent() does for one UDP endpoint, without its per-datagram TCP-wrappers
// check, which reads /etc/hosts.allow and /etc/hosts.deny for every request and halves the
// speed of a long walk.
bool openEndpoint(const std::string &spec)
{
    // Opens a server transport for the spec, builds a session whose callback is
    // handle_snmp_packet, and hands both to snmp_add so the agent's select loop reads datagrams
    // from it. main calls this only after init_snmp. If snmp_add fails, the transport is freed and
    // false is returned.
    netsnmp_transport *transport = netsnmp_transport_open_server("ctvsim", spec.c_str());
    if (transport && transport->f_open)
        transport = transport->f_open(transport);
    if (!transport)
        return false;
    transport->flags |= NETSNMP_TRANSPORT_FLAG_OPENED;
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_DEFAULT_VERSION;
    session.callback = handle_snmp_packet;
    session.authenticator = nullptr;
    // The session takes the agent flags stored in the default store under the application ID.
    session.flags = netsnmp_ds_get_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_FLAGS);
    session.isAuthoritative = SNMP_SESS_AUTHORITATIVE;
    if (!snmp_add(&session, transport, nullptr, netsnmp_agent_check_parse)) {
        netsnmp_transport_free(transport);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The values start at 1000 so they cannot clash with option characters; the empty option
    // string gives no short options at all.
    enum {
        kListen = 1000, kImage, kRead, kWrite, kModems, kModemIp, kCards, kNoMaster, kFiles, kTftpPort, kEvents, kDrop, kDelay,
        kError, kWithout, kSetFault, kRepeat, kEndless, kReadyAfter, kNeverReady, kLqbStatus, kDiscovery, kMac, kDiscoveryValue,
        kSysObjectId, kHelp
    };
    static const option longOptions[] = {
        {"listen", required_argument, nullptr, kListen},
        {"image", required_argument, nullptr, kImage},
        {"read-community", required_argument, nullptr, kRead},
        {"write-community", required_argument, nullptr, kWrite},
        {"modems", required_argument, nullptr, kModems},
        {"modem-ip", required_argument, nullptr, kModemIp},
        {"cards", required_argument, nullptr, kCards},
        {"no-master", no_argument, nullptr, kNoMaster},
        {"files", required_argument, nullptr, kFiles},
        {"tftp-port", required_argument, nullptr, kTftpPort},
        {"events", required_argument, nullptr, kEvents},
        {"drop", no_argument, nullptr, kDrop},
        {"delay", required_argument, nullptr, kDelay},
        {"error", required_argument, nullptr, kError},
        {"without", required_argument, nullptr, kWithout},
        {"set-fault", required_argument, nullptr, kSetFault},
        {"repeat-getnext", no_argument, nullptr, kRepeat},
        {"endless", required_argument, nullptr, kEndless},
        {"ready-after", required_argument, nullptr, kReadyAfter},
        {"never-ready", no_argument, nullptr, kNeverReady},
        {"lqb-status", required_argument, nullptr, kLqbStatus},
        {"discovery", required_argument, nullptr, kDiscovery},
        {"mac", required_argument, nullptr, kMac},
        {"discovery-value", required_argument, nullptr, kDiscoveryValue},
        {"sys-object-id", required_argument, nullptr, kSysObjectId},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };

    ctvsim::Settings settings;
    ctvsim::DownloadSettings download;
    std::string listen = "127.0.0.1:1161";
    std::vector<std::string> imagePaths;
    // A value of -1 here and in cards means the option was not given, and the image's own modems
    // or cards are kept.
    long modems = -1;
    std::optional<uint32_t> modemBase;
    long cards = -1;
    bool master = true;
    std::string filesDir;
    unsigned long tftpPort = 69;
    std::string eventsPath;
    std::string discovery;
    ctvsim::DiscoveryResponder::Mac mac = {0x02, 0, 0, 0, 0, 0x01};
    uint32_t discoveryValue = 0x01020304;
    std::string sysObjectId;
    std::vector<ctvsim::Oid> without;
    int c = 0;
    // Any option not in longOptions comes back as '?' and reaches the default case.
    while ((c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
        // optarg is null for no_argument options, so arg is empty for those.
        const std::string arg = optarg ? optarg : "";
        unsigned long n = 0;
        switch (c) {
        case kListen:
            listen = arg;
            break;
        case kImage:
            imagePaths.push_back(arg);
            break;
        case kRead:
        case kWrite:
            // Both community options share one check; the conditional picks the field to set.
            if (!validCommunity(arg))
                return usageError("a community is 1 to 32 printable characters without blanks or quotes");
            (c == kRead ? settings.readCommunity : settings.writeCommunity) = arg;
            break;
        case kModems:
            if (!parseUnsigned(optarg, ctvsim::kMaxModems, n))
                return usageError("--modems takes 0 to " + std::to_string(ctvsim::kMaxModems));
            modems = static_cast<long>(n);
            break;
        case kModemIp: {
            in_addr a{};
            if (inet_pton(AF_INET, arg.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127)
                return usageError("--modem-ip takes a loopback address (127.0.0.0/8), e.g. 127.0.1.1");
            // Kept in host order and applied only once the image is loaded and generated, so it
            // also addresses generated modems.
            modemBase = ntohl(a.s_addr);
            break;
        }
        case kCards:
            if (!parseUnsigned(optarg, ctvsim::kMaxCards, n))
                return usageError("--cards takes 0 to " + std::to_string(ctvsim::kMaxCards));
            cards = static_cast<long>(n);
            break;
        case kNoMaster:
            master = false;
            break;
        case kFiles:
            if (arg.empty())
                return usageError("--files takes a folder");
            filesDir = arg;
            break;
        case kTftpPort:
            if (!parseUnsigned(optarg, 65535, tftpPort) || tftpPort == 0)
                return usageError("--tftp-port takes 1 to 65535");
            break;
        case kEvents:
            if (arg.empty())
                return usageError("--events takes a file");
            eventsPath = arg;
            break;
        case kDrop:
            settings.faults.drop = true;
            break;
        case kDelay:
            if (!parseUnsigned(optarg, 600000, n))
                return usageError("--delay takes 0 to 600000 milliseconds");
            settings.faults.delayMs = static_cast<unsigned>(n);
            break;
        case kError: {
            const size_t eq = arg.find('=');
            ctvsim::Oid prefix;
            int status = 0;
            if (eq == std::string::npos || !ctvsim::parseOid(arg.substr(0, eq), prefix)
                || !parseErrorStatus(arg.substr(eq + 1), status))
                return usageError("--error takes PREFIX=STATUS, e.g. 1.3.6.1.2.1.1.5=genErr");
            settings.faults.errors.emplace_back(prefix, status);
            break;
        }
        case kSetFault: {
            const size_t eq = arg.find('=');
            // The colon is looked for from the '=' onward. For "1.2.3=3:drop", eq is 5, colon is
            // 7, the value is "3" and what is "drop", so fault.status is left as it was. A text
            // missing either separator yields an empty value and is refused.
            const size_t colon = arg.find(':', eq == std::string::npos ? 0 : eq);
            ctvsim::SetFault fault;
            const std::string value = eq == std::string::npos || colon == std::string::npos
                                          ? std::string()
                                          : arg.substr(eq + 1, colon - eq - 1);
            char *end = nullptr;
            errno = 0;
            // strtol runs only on a non-empty value; the value.empty() test comes first in the
            // check below, so end is never read while still null.
            fault.value = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
            const std::string what = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
            if (value.empty() || errno != 0 || *end != '\0' || fault.value < INT32_MIN || fault.value > INT32_MAX
                || !ctvsim::parseOid(arg.substr(0, eq), fault.object)
                || (what != "drop" && !parseErrorStatus(what, fault.status)))
                return usageError("--set-fault takes OID=VALUE:drop or OID=VALUE:STATUS, e.g. 1.3.6.1.4.1.32473.3.6.2.0=3:genErr");
            settings.faults.setFaults.push_back(fault);
            break;
        }
        case kRepeat:
            settings.faults.repeatGetNext = true;
            break;
        case kEndless: {
            ctvsim::Oid entry;
            if (!ctvsim::parseOid(arg, entry))
                return usageError("--endless takes a table's entry, e.g. 1.3.6.1.2.1.10.127.1.3.3.1");
            settings.faults.endless.push_back(entry);
            break;
        }
        case kReadyAfter:
            if (!parseUnsigned(optarg, 1000000, n))
                return usageError("--ready-after takes 0 to 1000000");
            download.readyAfter = static_cast<unsigned>(n);
            break;
        case kNeverReady:
            download.neverReady = true;
            break;
        case kLqbStatus:
            if (!parseUnsigned(optarg, 1000, n))
                return usageError("--lqb-status takes 0 to 1000");
            download.lqbStatus = static_cast<int>(n);
            break;
        case kDiscovery:
            discovery = arg;
            break;
        case kMac: {
            unsigned b[6];
            char tail = 0;
            // The trailing %c makes sscanf return 7 when anything follows the sixth byte, so
            // exactly 6 means the text ended there. %2x takes one or two hex digits, so
            // "2:0:0:0:0:1" is accepted.
            if (std::sscanf(arg.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
                return usageError("--mac takes six hex bytes joined by ':', e.g. 02:00:00:00:00:01");
            for (int i = 0; i < 6; ++i)
                mac[size_t(i)] = uint8_t(b[i]);
            break;
        }
        case kDiscoveryValue: {
            errno = 0;
            char *end = nullptr;
            // Base 0 reads "0x10" as 16 and "010" as octal 8; the minus sign is checked separately
            // because strtoull accepts negative numbers and negates them.
            const unsigned long long v = std::strtoull(arg.c_str(), &end, 0);
            if (arg.empty() || arg[0] == '-' || errno != 0 || *end != '\0' || v > 0xFFFFFFFFull)
                return usageError("--discovery-value takes 0 to 4294967295 (decimal or 0x hex)");
            discoveryValue = uint32_t(v);
            break;
        }
        case kWithout: {
            ctvsim::Oid parsed;
            if (!ctvsim::parseOid(arg, parsed))
                return usageError("--without takes a dotted OID, e.g. 1.3.6.1.2.1.10.127.1.3.3.1.2.11");
            without.push_back(parsed);
            break;
        }
        case kSysObjectId: {
            ctvsim::Oid parsed;
            if (!ctvsim::parseOid(arg, parsed))
                return usageError("--sys-object-id takes a dotted OID, e.g. 1.3.6.1.4.1.32473.2.20");
            // Only the text is kept; it is parsed into a value once the image has been loaded.
            sysObjectId = arg;
            break;
        }
        case kHelp:
            std::fputs(kUsage, stdout);
            return 0;
        default:
            return usageError("unknown option");
        }
    }
    if (optind < argc)
        return usageError(std::string("unexpected argument ") + argv[optind]);
    // --no-master only changes how --cards generates cards, so on its own it is refused.
    if (!master && cards < 0)
        return usageError("--no-master goes with --cards");
    if (struct stat st{}; !filesDir.empty() && (stat(filesDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        std::fprintf(stderr, "ctvsim: --files %s: no such folder\n", filesDir.c_str());
        return 2;
    }

    std::string spec, host, error;
    if (!parseListen(listen, spec, host, error)) {
        std::fprintf(stderr, "ctvsim: %s\n", error.c_str());
        return 2;
    }
    ctvsim::Image image;
    if (imagePaths.empty())
        imagePaths.push_back(CTVSIM_DEFAULT_IMAGE);
    // Images load in command-line order, and the first failure exits with status 2.
    for (const std::string &path : imagePaths)
        if (!image.load(path, error)) {
            std::fprintf(stderr, "ctvsim: %s\n", error.c_str());
            return 2;
        }
    // Cards are generated before modems because generateModems is given the card count, which is 0
    // when --cards was absent or 0.
    if (cards >= 0)
        image.generateCards(static_cast<unsigned>(cards), master);
    if (modems >= 0)
        image.generateModems(static_cast<unsigned>(modems), cards > 0 ? static_cast<unsigned>(cards) : 0);
    if (!sysObjectId.empty()) {
        ctvsim::Object value;
        if (!ctvsim::parseValue("OID", sysObjectId, value, error)) {
            std::fprintf(stderr, "ctvsim: --sys-object-id: %s\n", error.c_str());
            return 2;
        }
        // Written after loading and generation, so the option overrides whatever sysObjectID.0 the
        // image holds.
        image.objects[{1, 3, 6, 1, 2, 1, 1, 2, 0}] = value;
    }
    std::string discoveryHost;
    unsigned long discoveryPort = 0;
    if (!discovery.empty()) {
        // Without a colon, substr(0, npos) takes the whole text, and the colon test below refuses
        // it.
        const size_t colon = discovery.rfind(':');
        in_addr a{};
        discoveryHost = discovery.substr(0, colon);
        if (colon == std::string::npos || !parseUnsigned(discovery.c_str() + colon + 1, 65535, discoveryPort)
            || discoveryPort == 0 || inet_pton(AF_INET, discoveryHost.c_str(), &a) != 1) {
            std::fprintf(stderr, "ctvsim: --discovery takes ADDR:PORT, e.g. 127.255.255.255:6667\n");
            return 2;
        }
        if ((ntohl(a.s_addr) >> 24) != 127) {
            std::fprintf(stderr, "ctvsim: refusing discovery on %s: only loopback addresses (127.0.0.0/8)\n",
                         discoveryHost.c_str());
            return 2;
        }
    }
    if (modemBase && !image.addressModems(*modemBase)) {
        std::fprintf(stderr, "ctvsim: --modem-ip: the modems' addresses from there leave 127.0.0.0/8\n");
        return 2;
    }
    // Objects are removed last, after every generation step, so --without can also drop a
    // generated cell; naming an object the image lacks exits with status 2.
    for (const ctvsim::Oid &name : without)
        if (image.objects.erase(name) == 0) {
            std::fprintf(stderr, "ctvsim: --without %s: the image has no such object\n", ctvsim::oidText(name).c_str());
            return 2;
        }

    // The pipe comes before sigaction so that onSignal always has a valid descriptor to write to.
    if (pipe(g_wakePipe) != 0) {
        std::perror("ctvsim: pipe");
        return 1;
    }
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // With SIGPIPE ignored, a failed write returns an error instead of killing the process.
    signal(SIGPIPE, SIG_IGN);

    // A private agent: no configuration files, no MIB files, no persistent state, no v3.
    setenv("MIBS", "", 1);
    setenv("MIBDIRS", "", 1);
    // Library messages of warning level and above go to stderr.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_STDERR, LOG_WARNING);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_V3, 1);
    // Alarms (delayed answers) run from the select loop, not from SIGALRM.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_ALARM_DONT_USE_SIG, 1);
    // Role 0 makes this the master agent, not a subagent.
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 0);

    // Communities are net-snmp's own access control, fed the lines a configuration file would hold.
    for (const auto &[token, community] : {std::pair{"rocommunity", settings.readCommunity},
                                           std::pair{"rwcommunity", settings.writeCommunity}}) {
        std::string line = std::string(token) + " " + community + " 127.0.0.0/8";
        netsnmp_config_remember(line.data());
    }
    // Of the agent library's built-in modules only the access control: no SMUX listener on port 199.
    char modules[] = "vacm_conf";
    add_to_init_list(modules);
    init_agent("ctvsim");
    // The behaviours are added one after another on the Device built from the final image;
    // filesDir is set on the device before the TFTP server is created with it.
    ctvsim::Device device(image);
    device.add(std::make_unique<ctvsim::DownloadBehaviour>(download));
    device.filesDir = filesDir;
    device.add(std::make_unique<ctvsim::FilterFiles>());
    device.add(std::make_unique<ctvsim::CmClean>());
    // Save and restore: the group-name objects name the group files seeded in the files folder.
    device.add(std::make_unique<ctvsim::ConfigFiles>());
    device.add(std::make_unique<ctvsim::UpstreamChange>());
    // The events file is opened before the agent is installed; a failure exits with status 2.
    if (!eventsPath.empty() && !device.openEvents(eventsPath, error)) {
        std::fprintf(stderr, "ctvsim: %s\n", error.c_str());
        return 2;
    }
    ctvsim::Agent agent(device, settings);
    if (!agent.install(error)) {
        std::fprintf(stderr, "ctvsim: %s\n", error.c_str());
        return 1;
    }
    // init_snmp processes the remembered community lines, and openEndpoint needs it to have run.
    init_snmp("ctvsim");
    if (!openEndpoint(spec)) {
        std::fprintf(stderr, "ctvsim: cannot listen on %s\n", listen.c_str());
        snmp_shutdown("ctvsim");
        return 1;
    }
    // Registers the wake pipe so that onWake drains it inside the agent loop.
    register_readfd(g_wakePipe[0], onWake, nullptr);
    std::unique_ptr<ctvsim::TftpServer> tftp;
    // TFTP is served on the same host as the SNMP endpoint. Errors beginning "cannot listen" come
    // from the socket, and TftpServer::open reports those for a failed bind, so they exit 1;
    // folder and address errors exit 2.
    if (!filesDir.empty()) {
        tftp = std::make_unique<ctvsim::TftpServer>(device);
        if (!tftp->open(host, static_cast<uint16_t>(tftpPort), filesDir, error)) {
            std::fprintf(stderr, "ctvsim: %s\n", error.c_str());
            snmp_shutdown("ctvsim");
            return error.starts_with("cannot listen") ? 1 : 2;
        }
    }
    std::unique_ptr<ctvsim::DiscoveryResponder> responder;
    if (!discoveryHost.empty()) {
        responder = std::make_unique<ctvsim::DiscoveryResponder>(mac, discoveryValue);
        // The responder is given the discovery address and port plus the SNMP host.
        if (!responder->open(discoveryHost, static_cast<uint16_t>(discoveryPort), host, error)) {
            std::fprintf(stderr, "ctvsim: %s\n", error.c_str());
            snmp_shutdown("ctvsim");
            return 1;
        }
    }
    // Called only after every endpoint is open.
    device.start();

    // Flushed at once so a process reading stdout knows the endpoints are open.
    std::printf("ready\n");
    std::fflush(stdout);
    // Each call blocks until a datagram, alarm or registered descriptor needs work; a signal sets
    // g_stop and writes the wake byte, and the loop stops after the current pass.
    while (!g_stop)
        agent_check_and_process(1);

    // The TFTP server and responder are destroyed before snmp_shutdown; the TFTP destructor
    // unregisters its descriptors and alarms through the library.
    tftp.reset();
    responder.reset();
    snmp_shutdown("ctvsim");
    return 0;
}
