/*
 * Gives SecretStore's virtual destructor its defaulted, out-of-line definition.
 */
#include "platform/secrets/SecretStore.h"

namespace orv::secrets {

SecretStore::~SecretStore() = default;

} // namespace orv::secrets
