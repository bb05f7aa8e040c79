// The processor this process is told it runs on: vendor, family and the
// feature bits SDL's and glibc's dispatch read, from CPUID. Run it natively
// and under valgrind (`valgrind build/tools/cpu_features`) to see which code
// paths a counted run is sent down that a native one is not.
#include <cpuid.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Registers {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Registers cpuid(unsigned leaf, unsigned subleaf)
{
    Registers r;
    if (leaf > __get_cpuid_max(leaf & 0x80000000u, nullptr))
        return r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

enum Reg { eax, ebx, ecx, edx };

struct Feature {
    const char *name;
    unsigned leaf;
    unsigned subleaf;
    Reg reg;
    unsigned bit;
};

// The bits SDL's SDL_Has* and glibc's string-function dispatch ask about.
constexpr Feature features[] = {
    {"mmx", 1, 0, edx, 23},
    {"sse", 1, 0, edx, 25},
    {"sse2", 1, 0, edx, 26},
    {"sse3", 1, 0, ecx, 0},
    {"ssse3", 1, 0, ecx, 9},
    {"fma", 1, 0, ecx, 12},
    {"sse4.1", 1, 0, ecx, 19},
    {"sse4.2", 1, 0, ecx, 20},
    {"popcnt", 1, 0, ecx, 23},
    {"xsave", 1, 0, ecx, 26},
    {"osxsave", 1, 0, ecx, 27},
    {"avx", 1, 0, ecx, 28},
    {"f16c", 1, 0, ecx, 29},
    {"bmi1", 7, 0, ebx, 3},
    {"avx2", 7, 0, ebx, 5},
    {"bmi2", 7, 0, ebx, 8},
    {"erms", 7, 0, ebx, 9},
    {"avx512f", 7, 0, ebx, 16},
    {"avx512dq", 7, 0, ebx, 17},
    {"avx512bw", 7, 0, ebx, 30},
    {"avx512vl", 7, 0, ebx, 31},
    {"fsrm", 7, 0, edx, 4},
    {"lahf_lm", 0x80000001u, 0, ecx, 0},
    {"lzcnt", 0x80000001u, 0, ecx, 5},
    {"3dnowext", 0x80000001u, 0, edx, 30},
    {"3dnow", 0x80000001u, 0, edx, 31},
};

unsigned pick(const Registers &r, Reg reg)
{
    switch (reg) {
    case eax:
        return r.eax;
    case ebx:
        return r.ebx;
    case ecx:
        return r.ecx;
    case edx:
        break;
    }
    return r.edx;
}

} // namespace

int main()
{
    Registers zero = cpuid(0, 0);
    char vendor[13] = {};
    std::memcpy(vendor, &zero.ebx, 4);
    std::memcpy(vendor + 4, &zero.edx, 4);
    std::memcpy(vendor + 8, &zero.ecx, 4);
    Registers one = cpuid(1, 0);
    unsigned family = (one.eax >> 8) & 0xfu;
    unsigned model = (one.eax >> 4) & 0xfu;
    if (family == 0xfu)
        family += (one.eax >> 20) & 0xffu;
    if (family >= 6)
        model |= ((one.eax >> 16) & 0xfu) << 4;
    std::printf("vendor %s family 0x%x model 0x%x max leaf 0x%x\n", vendor, family, model, zero.eax);
    // The OS must also save the wide registers before a program may use them.
    bool os_avx = false, os_avx512 = false;
    if ((one.ecx >> 27) & 1u) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        os_avx = (lo & 0x6u) == 0x6u;
        os_avx512 = (lo & 0xe6u) == 0xe6u;
    }
    std::printf("os saves ymm %d zmm %d\n", os_avx ? 1 : 0, os_avx512 ? 1 : 0);
    for (const Feature &f : features) {
        bool on = (pick(cpuid(f.leaf, f.subleaf), f.reg) >> f.bit) & 1u;
        std::printf("%-9s %d\n", f.name, on ? 1 : 0);
    }
    return 0;
}
