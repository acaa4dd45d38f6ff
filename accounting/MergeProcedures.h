#pragma once
// The two merges of the merge window, each one call of its server procedure in a transaction
// of its own: committed when the procedure succeeds, rolled back (nothing of the merge stays)
// when it fails, and the error raised again.

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

// ORGANIZ_MERGE: organisation `mergedAway` is merged into `into`.
void MergeOrganizations(orv::fb::Attachment& db, int into, int mergedAway);
// DOGOVOR_MERGE: contract `mergedAway` is merged into `into`.
void MergeContracts(orv::fb::Attachment& db, int into, int mergedAway);

} // namespace orv::accounting
