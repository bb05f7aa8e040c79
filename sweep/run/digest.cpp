// SHA-256 through OpenSSL's libcrypto.
#include "sweep/run/digest.h"

#include <openssl/evp.h>

#include "sweep/error.h"
#include "sweep/files.h"

namespace sweep {

namespace {

// Executables are larger than the files the sweep reads otherwise.
constexpr std::size_t largest_executable = std::size_t(1) << 30;

} // namespace

std::string sha256_hex(const std::string &bytes)
{
    // The buffer fits the largest digest libcrypto has; length tells how much of it was filled, 32
    // bytes for SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw Error("SHA-256 is not available from libcrypto");
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high four bits come first, so the byte 0xaf becomes "af".
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

std::string sha256_of_file(const std::string &path)
{
    // The digest is taken over the whole file in memory, hence the explicit limit of 1 GiB.
    return sha256_hex(read_file(path, largest_executable));
}

} // namespace sweep
