#pragma once
// The last step of the goods and document dialogs' OK before the post: the row belongs to the
// current card.

namespace orv::data {
class Dataset;
}

namespace orv::card {

// Sets ID_UCHCARD of the row being edited in `detail` to the number of the current row of
// `cards`. Throws std::runtime_error when there is no current card.
void assignCurrentCard(orv::data::Dataset& detail, const orv::data::Dataset* cards);

} // namespace orv::card
