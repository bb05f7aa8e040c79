// Reading the CPU model, core count, kernel and system of this machine.
#include "sweep/machine/machine_facts.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "sweep/files.h"
#include "sweep/machine/cpus.h"

namespace sweep {

namespace {

// The value after "key" and a colon or equals sign, on the first line that
// starts with key; quotes around it are dropped.
std::string value_in_file(const char *path, const std::string &key)
{
    std::istringstream in(read_file_or_empty(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        size_t separator = line.find_first_of(":=", key.size());
        if (separator == std::string::npos)
            continue;
        std::string value = line.substr(separator + 1);
        value.erase(0, value.find_first_not_of(" \t\""));
        while (!value.empty() && (value.back() == '"' || value.back() == ' '))
            value.pop_back();
        return value;
    }
    return "";
}

} // namespace

MachineFacts machine_facts()
{
    MachineFacts facts;
    facts.cpu_model = value_in_file("/proc/cpuinfo", "model name");
    // A sweep started under taskset or in a container's share of the
    // machine may use only the cores of its affinity.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    long allowed = static_cast<long>(allowed_cpus().size());
    facts.cores = allowed > 0 ? allowed : online;
    facts.cores_online = online > facts.cores ? online : 0;
    struct utsname names;
    if (uname(&names) == 0) {
        facts.kernel = std::string(names.sysname) + " " + names.release + " " + names.version;
        facts.machine = names.machine;
        facts.hostname = names.nodename;
    }
    facts.os = value_in_file("/etc/os-release", "PRETTY_NAME");
    return facts;
}

} // namespace sweep
