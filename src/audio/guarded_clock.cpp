/*
 * Ties the wall-clock hook to the mutex: a LockedClock calls it on creation and destruction while
 * lock_ is still held, so hook_ needs no other guard.
 */
#include "audio/guarded_clock.h"

GuardedClock::LockedClock::LockedClock(GuardedClock& owner) : lock_(owner.mutex_), owner_(&owner) {
    if (owner.hook_) {
        owner.hook_->catchUp(owner.clock_);
    }
}

GuardedClock::LockedClock::~LockedClock() {
    if (owner_->clock_.takePressSinceAsked() && owner_->hook_) {
        owner_->hook_->wake();
    }
}

bool GuardedClock::renderBlock(float* out, int count) {
    auto clock = lockClock();
    clock->render(out, count);
    return soundComesSoonIn(*clock);
}
