#pragma once
// SHA-256 on a worker thread of its own, for data that arrives in pieces on a
// thread with other work to do (a download's fragments on the main thread):
// Update copies the piece and returns while the worker hashes; Finish waits
// for the worker and gives the digest. At most `max_queued` bytes wait at any
// time (a larger piece waits for an empty queue), so memory stays bounded when
// the data comes faster than it hashes.
//
// One thread calls Update and Finish; the object is not shared.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "crypto/sha256.h"

namespace crypto {

class Sha256BackgroundHasher {
  public:
    explicit Sha256BackgroundHasher(std::size_t max_queued = 8u * 1024 * 1024);
    // Stops the worker; what is still queued is dropped.
    ~Sha256BackgroundHasher();
    Sha256BackgroundHasher(const Sha256BackgroundHasher&) = delete;
    Sha256BackgroundHasher& operator=(const Sha256BackgroundHasher&) = delete;

    void Update(std::span<const uint8_t> data);
    // Ends the hash once every piece is hashed; the hasher starts over
    // afterwards. A failure of the worker raises CryptoError here.
    Sha256Digest Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace crypto
