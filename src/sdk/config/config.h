// The whole profiles document: the default profile's name and the profiles.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/config/errors/errors.h"
#include "sdk/config/profile.h"

namespace tarvix::yamldoc {
class Node;
}  // namespace tarvix::yamldoc

namespace tarvix::config {

// The most of a profiles file the reader takes, and so the most a save
// writes.
inline constexpr size_t kProfilesFileSizeLimit = size_t{1} << 20;

struct Config {
  std::string Default;
  ProfilesConfig Profiles;
  // The file as read; none for a configuration of the program's own. The
  // writer changes in it what the two fields above changed, puts it in the
  // written order, and keeps the rest as the file wrote it: the keys the
  // model does not know, tags, scalar styles, anchors, aliases and merge
  // keys.
  std::shared_ptr<const yamldoc::Node> Document;

  // The named profile, or a GetProfileError "unknown profile %q" listing the
  // names (not marked as a configuration error).
  Result<std::shared_ptr<Profile>> GetProfile(const std::string& name) const;
  // The default profile; every failure carries the configuration marker.
  Result<std::shared_ptr<Profile>> GetDefaultProfile() const;
  bool HasProfile(const std::string& name) const;
  // The profile names, in name order.
  std::vector<std::string> ProfileNames() const;
};

// A GetProfileError over cause listing the names of profiles; nil for nil.
Error NewGetProfileError(const Error& cause, const ProfilesConfig& profiles);

// Parses a profiles document into cfg (unknown keys ignored by the model,
// and kept in Document for the writer; every profile's Name set to its
// key). An empty document has no profiles. A document that is no YAML or
// does not fit the model is an error that names the line and column ("line
// 3, column 5: profiles: expected a mapping").
Error UnmarshalConfig(const std::string& data, Config& cfg);

// The document as written, four-space indentation: "default" (left out
// when empty), then "profiles" (always, "{}" when empty) with the names
// sorted and each profile's non-empty fields in declaration order. With a
// Document, that document with what the model changed in it, in that order
// too: a mapping's merge keys first, the keys the model does not know after
// the model's at their level, in the file's order, and every node read as
// a profile ordered so wherever it stands. An empty setting the file gives
// is left out where no reading can tell: in a mapping that stands in one
// place only (nor below a node the file uses again), and that no merge key
// brings the key to. A changed setting, a new one or a new profile goes
// where the order puts it, a removed one is gone; whichever use of a node
// the file uses again (through an alias or a merge key) changes gets a
// node of its own, every other use reads as before, and a node is written
// once, under its anchor where the order first puts it. A text that is no
// UTF-8 is refused ("write YAML: a text that is no UTF-8"). A text past
// kProfilesFileSizeLimit, which no save writes, is cut past it
// (yamldoc::Writer::Options::sizeLimit).
Result<std::string> MarshalConfig(const Config& cfg);

// One profile's fields as the document writes them, without its name, as a
// document of its own ending in a line break: "{}" when no field is set.
Result<std::string> MarshalProfile(const Profile& profile);

}  // namespace tarvix::config
