/*
 * Checks Ed25519 key derivation, signing and verification against the published vectors. The same
 * table feeds two tests: one starts from the public keys and damages signature, key and message in
 * turn, the other starts from the seeds and must reproduce keys and signatures digit by digit. A
 * last test hands the verifier degenerate input that is well formed in length. Hex text is decoded
 * and dereferenced at once, so a table entry needs valid digits in the exact number the array size
 * asks for.
 */
#include "halvkit/update/signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvkit/update/hex.h"

namespace hu = halvkit::update;

namespace {

// RFC 8032, section 7.1, tests 1 to 3: published key pairs, messages and
// signatures.
struct Vector {
    const char* seed;
    const char* public_key;
    const char* message;
    const char* signature;
};

const Vector kVectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595b"
     "be24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb430"
     "2aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e"
     "9716e"
     "d28dc027beceea1ec40a"},
};

// Takes the digits in pairs, so "af82" gives the bytes 0xAF and 0x82 and "" gives none. The text
// needs an even number of digits, because the end is looked for only after whole pairs.
std::vector<std::uint8_t> message_of(const char* hex) {
    std::vector<std::uint8_t> bytes;
    for (const char* p = hex; *p != 0; p += 2) bytes.push_back((*hu::from_hex<1>(std::string(p, 2)))[0]);
    return bytes;
}

}  // namespace

TEST(Signature, TheRfcVectorsVerifyAndOneFlippedBitFails) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.public_key);
        const auto key = *hu::from_hex<32>(v.public_key);
        const auto signature = *hu::from_hex<64>(v.signature);
        const std::vector<std::uint8_t> message = message_of(v.message);
        EXPECT_TRUE(hu::verify_signature(signature, key, message));

        // Bits 0 and 255 are the two ends of the signature's first half, the point R; 511 is the
        // top bit of the second half, the number S. Bit 511 lies in byte 63 under the mask 0x80.
        for (const std::size_t bit : {0u, 255u, 511u}) {
            auto flipped = signature;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            EXPECT_FALSE(hu::verify_signature(flipped, key, message)) << "signature bit " << bit;
        }
        for (const std::size_t bit : {0u, 100u, 254u}) {
            auto flipped = key;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            EXPECT_FALSE(hu::verify_signature(signature, flipped, message)) << "key bit " << bit;
        }
        // The first vector's message is empty and has no last byte to change.
        if (!message.empty()) {
            auto flipped = message;
            flipped.back() ^= 0x80;
            EXPECT_FALSE(hu::verify_signature(signature, key, flipped));
        }
        // A zero byte at the end must count too: the length is part of what was signed.
        std::vector<std::uint8_t> longer = message;
        longer.push_back(0);
        EXPECT_FALSE(hu::verify_signature(signature, key, longer));
    }
}

TEST(Signature, TheSeedsGiveThePublishedKeysAndSignatures) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.public_key);
        const auto seed = *hu::from_hex<32>(v.seed);
        const hu::KeyPair pair = hu::key_pair_from_seed(seed);
        EXPECT_EQ(hu::to_hex(pair.public_key), v.public_key);
        // The secret key is the seed followed by the public key.
        EXPECT_EQ(hu::to_hex(pair.secret_key), std::string(v.seed) + v.public_key);
        // Ed25519 signatures are deterministic, so the text can be compared outright.
        EXPECT_EQ(hu::to_hex(hu::sign(pair, message_of(v.message))), v.signature);
    }
}

TEST(Signature, SmallOrderKeysAndZeroSignaturesAreRefused) {
    // The neutral point as a key, and an all-zero signature: forgeries that a
    // lax verifier would accept for some messages.
    std::array<std::uint8_t, 32> identity{};
    // A key holds y in little-endian order, so a leading 1 is the point (0, 1). Multiplied by the
    // message's hash it stays neutral, and the verification equation would no longer depend on the
    // message.
    identity[0] = 1;
    const std::array<std::uint8_t, 64> zero{};
    const std::vector<std::uint8_t> message = {1, 2, 3};
    EXPECT_FALSE(hu::verify_signature(zero, identity, message));
    // With an ordinary key the refusal has to come from the signature alone.
    EXPECT_FALSE(hu::verify_signature(zero, *hu::from_hex<32>(kVectors[0].public_key), message));
}
