// SHA-256 against the published test vectors (FIPS 180-2) and of a file.
#include "sweep/run/digest.h"

#include <gtest/gtest.h>

#include "sweep/error.h"
#include "tests/support/fixtures.h"

using namespace sweep;

// Compares digests of short texts with known values, then checks that a file hashes to the digest
// of its bytes and that an absent file raises Error.
TEST(Sha256, PublishedVectors)
{
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room in a 64-byte block for the padding bit and the 8-byte length,
    // so a second block is needed.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, OfAFileAndOfNoFile)
{
    TempDir dir;
    ::write_file(dir.file("build"), "abc");
    EXPECT_EQ(sha256_of_file(dir.file("build")), sha256_hex("abc"));
    EXPECT_THROW(sha256_of_file(dir.file("absent")), Error);
}
