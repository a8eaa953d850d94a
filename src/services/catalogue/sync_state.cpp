/*
 * Reads and writes resources/sync-state.json, the record each sync compares against: SyncLocked
 * loads it with LoadSyncState, diffs asset hashes against it and saves the next state through
 * SaveSyncState, which writes the text of EncodeSyncState atomically.
 */
#include "services/catalogue/sync_state.h"


#include "platform/files.h"
#include "platform/json.h"
#include "services/config/kiosk_config.h"

namespace zuno {

namespace {

std::filesystem::path StatePath(const std::filesystem::path& root) {
  return ResourcesDir(root) / "sync-state.json";
}

}  // namespace

std::string EncodeSyncState(const SyncState& state) {
  OrderedJson j;
  j["version"] = state.Version;
  j["lastSyncTime"] = FormatRfc3339(state.LastSyncTime);
  j["lastResult"] = state.LastResult;
  // assetHashes starts as an empty object, so a state with no hashes writes {} rather than null.
  OrderedJson hashes = OrderedJson::object();
  for (const auto& [path, hash] : state.AssetHashes) hashes[path] = hash;  // std::map: byte order
  j["assetHashes"] = std::move(hashes);
  return ToJsonText(j, 2);
}

Result<SyncState> LoadSyncState(const std::filesystem::path& root) {
  std::error_code ec;
  // Only a file known to be absent gives the empty state; when exists itself fails, ReadFile runs
  // and reports the problem.
  if (!std::filesystem::exists(StatePath(root), ec) && !ec) return SyncState{};
  auto text = ReadFile(StatePath(root));
  if (!text) return std::unexpected(text.error());
  auto doc = ParseJson(*text);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_object()) return Fail("sync state: expected an object, got " + DescribeJsonValue(*doc));
  SyncState state;
  JsonFields f(*doc, "sync state");
  f.String("version", state.Version);
  f.Time("lastSyncTime", state.LastSyncTime);
  f.String("lastResult", state.LastResult);
  // Every hash must be a string; a single bad entry fails the whole load with a message naming its
  // path.
  f.Custom("assetHashes", [&](const Json& v) -> std::optional<std::string> {
    if (!v.is_object()) return "expected an object, got " + DescribeJsonValue(v);
    for (const auto& [path, hash] : v.items()) {
      if (!hash.is_string()) return "expected a hash string for " + path + ", got " + DescribeJsonValue(hash);
      state.AssetHashes[path] = hash.get<std::string>();
    }
    return std::nullopt;
  });
  if (f.error()) return std::unexpected(*f.error());
  return state;
}

Status SaveSyncState(const std::filesystem::path& root, const SyncState& state) {
  return WriteFileAtomic(StatePath(root), EncodeSyncState(state), 0644);
}

}  // namespace zuno
