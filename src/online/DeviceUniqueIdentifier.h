#pragma once
// The device identity: the user name of this installation's backend account, made once and kept in the
// stored setting "unique-id" for the life of the installation.
#include <string>

namespace cascade {

class DeviceUniqueIdentifier {
public:
    // The stored identity; on first use the platform's identifier is stored (and saved) first.
    static std::string SinhId();
    static std::string Id() { return SinhId(); }
};

}  // namespace cascade
