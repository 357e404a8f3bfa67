/*
 * Fills each configuration group's file-name object at start, but only for groups whose file
 * exists as a regular file in the files folder; other groups' objects are left as the image has
 * them.
 */
#include "configfiles.h"

#include <sys/stat.h>

#include <string>

namespace ctvsim {

const char *const ConfigFiles::kGroupFiles[22] = {
    "ConfigProcess.cfg", "DNS.cfg",         "FilterMgr.cfg",      "IPForwarder.cfg",       "PppProcess.cfg",
    "PelmExecNMProcess.cfg", "SnmpProcess.cfg", "TermProt.cfg",   "TftpProcess.cfg",       "user_settings.cfg",
    "CMTS.cfg",          "CLI.cfg",         "CallInitProcess.cfg", "DHCP.cfg",             "DialOutProcess.cfg",
    "EventHandler.cfg",  "NtpProcess.cfg",  "PingProcess.cfg",    "RemotePingProcess.cfg", "SlipProcess.cfg",
    "TcpProcess.cfg",    "TracerouteProcess.cfg"};

void ConfigFiles::start(Device &device)
{
    if (device.filesDir.empty())
        return;
    for (unsigned i = 0; i < 22; ++i) {
        struct stat st {};
        const std::string name = kGroupFiles[i];
        if (::stat((device.filesDir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const Oid object = {1, 3, 6, 1, 4, 1, 32473, 5, 2, 2, i + 1, 0};
        device.image.objects[object] = bytesObject(ASN_OCTET_STR, "@file://" + name);
    }
}

} // namespace ctvsim
