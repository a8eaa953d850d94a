#pragma once
// resources/sync-state.json: what the last successful catalogue sync installed.

#include <filesystem>
#include <map>
#include <string>

#include "platform/error.h"
#include "platform/time_format.h"

namespace zuno {

struct SyncState {
  std::string Version;
  TimePoint LastSyncTime = ZeroTime();
  std::string LastResult;
  std::map<std::string, std::string> AssetHashes;  // path -> hash, in byte order of paths
};

// A missing file is an empty state; anything unreadable is an error.
Result<SyncState> LoadSyncState(const std::filesystem::path& root);
// Replaced whole, mode 0644.
Status SaveSyncState(const std::filesystem::path& root, const SyncState& state);
std::string EncodeSyncState(const SyncState& state);

}  // namespace zuno
