/*
 * Hashes pieces on a worker thread that the constructor starts and the destructor joins. Update
 * copies a piece into a queue, the worker takes pieces in order and hashes them with the lock
 * released, and Finish raises a flag and sleeps until the worker has drained the queue and stored
 * a digest. One mutex guards the shared state, with one condition variable for each direction. An
 * exception caught on the worker is kept and rethrown to the caller of Finish.
 */
#include "crypto/sha256_background.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace crypto {

namespace {
// Buffers kept for reuse, so steady streaming allocates nothing.
constexpr std::size_t kSpareBuffers = 4;
}  // namespace

struct Sha256BackgroundHasher::State {
    std::size_t max_queued;
    std::mutex mutex;
    std::condition_variable work;     // the worker: a piece, a finish or the stop
    std::condition_variable settled;  // the caller: room in the queue, or the digest
    std::deque<std::vector<uint8_t>> queue;
    std::vector<std::vector<uint8_t>> spares;
    // Bytes accepted but not yet hashed, including the piece the worker holds and one Update is
    // still copying, so it can be above zero while the queue is empty.
    std::size_t queued = 0;
    bool finish = false;
    bool stop = false;
    std::optional<Sha256Digest> digest;
    std::exception_ptr error;
    Sha256Hasher hasher;  // only the worker touches it
    std::thread worker;

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return stop || finish || !queue.empty(); });
            // Tested before the queue, so a stop drops the pieces still waiting.
            if (stop) return;
            if (!queue.empty()) {
                std::vector<uint8_t> piece = std::move(queue.front());
                queue.pop_front();
                // After a failure the remaining pieces are still taken and counted off, only not
                // hashed, so a caller waiting for room gets it.
                const bool failed = static_cast<bool>(error);
                lock.unlock();
                std::exception_ptr e;
                if (!failed) {
                    try {
                        hasher.Update(piece);
                    } catch (...) {
                        e = std::current_exception();
                    }
                }
                lock.lock();
                if (e && !error) error = e;
                queued -= piece.size();
                if (spares.size() < kSpareBuffers) spares.push_back(std::move(piece));
                settled.notify_all();
                continue;
            }
            // finish, with every piece hashed
            lock.unlock();
            // Runs even after an earlier error, because the hasher's Finish also starts it over
            // for the next message.
            Sha256Digest d{};
            std::exception_ptr e;
            try {
                d = hasher.Finish();
            } catch (...) {
                e = std::current_exception();
            }
            lock.lock();
            if (e && !error) error = e;
            digest = d;
            finish = false;
            settled.notify_all();
        }
    }
};

Sha256BackgroundHasher::Sha256BackgroundHasher(std::size_t max_queued) : state_(std::make_unique<State>()) {
    state_->max_queued = max_queued;
    // The thread holds a raw pointer to the state, which stays valid because the destructor joins
    // it before state_ is freed.
    state_->worker = std::thread([s = state_.get()] { s->Run(); });
}

Sha256BackgroundHasher::~Sha256BackgroundHasher() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->work.notify_all();
    state_->worker.join();
}

void Sha256BackgroundHasher::Update(std::span<const uint8_t> data) {
    if (data.empty()) return;
    State& s = *state_;
    std::vector<uint8_t> piece;
    {
        std::unique_lock lock(s.mutex);
        // With a limit of 8 bytes and 6 counted, a piece of 3 waits; a piece of 20 waits until the
        // count is 0 and then goes in alone.
        s.settled.wait(lock, [&] { return s.queued == 0 || s.queued + data.size() <= s.max_queued; });
        if (!s.spares.empty()) {
            piece = std::move(s.spares.back());
            s.spares.pop_back();
        }
        s.queued += data.size();  // counted now, so the wait above holds for this piece
    }
    // Copied without the lock so the worker can carry on; a spare buffer with enough capacity is
    // filled without allocating.
    piece.assign(data.begin(), data.end());
    {
        std::lock_guard lock(s.mutex);
        s.queue.push_back(std::move(piece));
    }
    s.work.notify_one();
}

Sha256Digest Sha256BackgroundHasher::Finish() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.finish = true;
    s.digest.reset();
    s.work.notify_one();
    s.settled.wait(lock, [&] { return s.digest.has_value(); });
    Sha256Digest d = *s.digest;
    s.digest.reset();
    if (s.error) {
        std::exception_ptr e = s.error;
        // Cleared so that the next message does not inherit this failure.
        s.error = nullptr;
        std::rethrow_exception(e);
    }
    return d;
}

}  // namespace crypto
