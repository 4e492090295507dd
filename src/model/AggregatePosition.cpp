/*
 * Joins a catalogue position to the aggregate machinery, using the position's own key. It carries
 * two separate quantities: the number, kept in the shared Position object, and the amount, which
 * setAmount() rounds and limits here without writing it to the position. Instances come from
 * make(), which calls reset() only once a shared pointer owns the object, as loads require.
 */
#include "model/AggregatePosition.h"
#include "platform/Exception.h"

namespace {
ZDRIdentPtr identOf(const PositionPtr& position) {
    if (!position) throw platform::Exception(platform::kInvalidArgumentException, "A position aggregate needs a position.");
    return position->ident();
}
}  // namespace

std::shared_ptr<AggregatePosition> AggregatePosition::make(PositionPtr position) {
    auto aggregate = std::make_shared<AggregatePosition>(std::move(position));
    aggregate->reset();
    return aggregate;
}

// The base is initialised before position_, so identOf() reads the pointer before it is moved away
// and rejects null first.
AggregatePosition::AggregatePosition(PositionPtr position) : AggregateObject(identOf(position)), position_(std::move(position)) {}

// True means the number changed, and everyone sharing this Position sees it.
bool AggregatePosition::updateWithPosition(const Position& other) {
    if (other.number() == position_->number()) return false;
    position_->setNumber(other.number());
    return true;
}

bool AggregatePosition::updateWith(const AggregateObject& other) {
    auto* position = dynamic_cast<const AggregatePosition*>(&other);
    return position && updateWithPosition(*position->position());
}

std::optional<uint32_t> AggregatePosition::positionNumber() const { return position_->number(); }

void AggregatePosition::setAmount(int32_t amount) {
    if (amount == amount_) return;
    int32_t step = quantityStep();
    // Steps of 0 and 1 need no rounding, and 0 must not reach the division.
    if (step < 2) {
        amount_ = amount;
    } else {
        // The nearest multiple of the step, halves up, computed as the shop's apps always did (single
        // precision, cut toward zero).
        auto n = int32_t(float(amount) / float(step) + 0.5f);
        // With step 5, 7 gives n = 1 and amount 5, while 8 gives n = 2 and 10. The product is
        // tested in 64 bits, so the 32-bit one is used only when it fits.
        amount_ = int32_t(int64_t(step) * n > INT32_MAX ? INT32_MAX : step * n);
    }
    // The limit comes last and wins over the step: 255 with step 6 rounds to 258 and, with a limit
    // of 255, ends at 255.
    verifyAmountIndex();
    needsCartIconRefresh_ = true;
}

void AggregatePosition::verifyAmountIndex() {
    int32_t limit = maxQuantity();
    if (amount_ > limit) amount_ = limit;
}

int32_t AggregatePosition::maxQuantity() const {
    auto configured = Position::maxNumberPerArticle();
    return configured ? int32_t(*configured) : 255;
}

std::shared_ptr<AggregatePosition> AggregatePosition::aggregatePosition() const {
    throw platform::Exception(platform::kInvalidArgumentException,
                              "-[AggregatePosition aggregatePosition]: unrecognized selector sent to instance");
}

RecordPtr<RImage> AggregatePosition::iconWithArgs(const ZDRIdentArgs&) {
    throw platform::Exception(platform::kInvalidArgumentException,
                              "-[AggregatePosition iconWithArgs:]: unrecognized selector sent to instance");
}
