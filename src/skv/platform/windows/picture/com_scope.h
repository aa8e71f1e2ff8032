#pragma once
// COM for the lifetime of one scope on the calling thread. A picture is
// decoded on whichever thread runs the update's work (a worker, or the
// window thread when there is no event pump), so each decode joins COM
// itself and leaves it again. A thread that already runs in another
// apartment (the window thread of a shell that joined COM single-threaded)
// is used as it is and not left.

namespace skv {

class ComScope {
  public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // COM can be used on this thread.
    bool usable() const { return usable_; }
    // The system's answer when it cannot, for the failure sentence.
    long result() const { return result_; }

  private:
    long result_ = 0;
    bool usable_ = false;
    bool joined_ = false;
};

}  // namespace skv
