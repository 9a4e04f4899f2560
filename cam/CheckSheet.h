#pragma once
// The version check sheet. It comes with the check-sheet work; until then it has no placement to save
// and no page to refresh.
namespace CheckSheet {
inline void SavePlacement() {}
inline void RefreshCurrentPage() {}
} // namespace CheckSheet
