#pragma once
// The bytes that the answers being read hold together, for a transport whose
// callers read at once (the League client's: the phones, the loops). Each
// answer has its own cap; this one bounds them all, so several calls meeting
// a client that answers without end cannot each take their cap.
#include <atomic>
#include <cstddef>

namespace client {

class AnswerBudget {
 public:
  explicit AnswerBudget(std::size_t limit) : limit_(limit) {}
  std::size_t limit() const { return limit_; }

  // One answer's part, given back when it goes; then `heldTo`, when given,
  // learns how much the answer's buffer came to hold.
  class Share {
   public:
    explicit Share(AnswerBudget* budget, std::size_t* heldTo = nullptr) : budget_(budget), heldTo_(heldTo) {}
    ~Share() {
      if (budget_) budget_->used_ -= counted_;
      if (heldTo_) *heldTo_ = counted_;
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    // The answer's buffer now holds `capacity` bytes: false when the answers
    // together would hold more than the limit. A growth that does not fit
    // takes nothing, so answers read at the same moment do not fail each
    // other by what none of them got.
    bool holds(std::size_t capacity) {
      if (!budget_ || capacity <= counted_) return true;
      const std::size_t grown = capacity - counted_;
      std::size_t used = budget_->used_.load();
      do {
        if (used + grown > budget_->limit_) return false;
      } while (!budget_->used_.compare_exchange_weak(used, used + grown));
      counted_ = capacity;
      return true;
    }

   private:
    AnswerBudget* budget_;
    std::size_t* heldTo_;
    std::size_t counted_ = 0;
  };

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> used_{0};
};

// Two whole answers at the cap at once; the client's largest real answers
// (the champion summary, the perks) are well under one.
inline constexpr std::size_t leagueAnswersTogether = 16 * 1024 * 1024;

// An answer this large leaves freed memory behind worth giving back.
inline constexpr std::size_t largeAnswer = 1024 * 1024;

}  // namespace client
