#pragma once

// The update service: publishing an installer with its manifest, and the manifest the program
// asks for (GET /index.php/admin/license.api/ver?platform=…&channel=…).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"
#include "server/reply.h"
#include "server/sync_store.h"

namespace hm::sync {

struct PublishRequest {
  std::string platform = "windows";
  std::string channel;
  std::string version;
  std::string notes;
  std::string min_version;
  bool force = false;
  std::filesystem::path file;
};

class SigningKey;

// Stores the installer in pieces with its size and SHA-256, as the newest release of its platform
// and channel; with a `signer`, also the Ed25519 signature of release_statement(version,
// SHA-256), which the manifest carries as "signature". Fails with a line for the operator when
// the file cannot be read or changes while it is read.
Result<Release> publish_release(SyncStore& store, const PublishRequest& request, std::int64_t now,
                                const SigningKey* signer = nullptr);

// The manifest reply: the newest release of the platform and channel, or data without a version
// when there is none.
Reply manifest_reply(SyncStore& store, std::string_view platform, std::string_view channel);

// Where the installer of a release downloads, relative to the service base.
std::string installer_path(const Release& release);

// Versions and channels as the manifest carries them: letters, digits and ".-+_".
bool valid_label(std::string_view text);

}  // namespace hm::sync
