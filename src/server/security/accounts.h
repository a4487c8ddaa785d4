#pragma once
// Accounts under their profiles: the limits a user meets at logon and when
// a password changes, and the space quotas of segment owners.

#include <cstdint>
#include <optional>
#include <string>

#include "server/engine/hooks.h"

namespace tarvik::server::security {

// A profile's limit as it applies: DEFAULT resolved through the DEFAULT
// profile; the text DBA_PROFILES would show there.
std::string effectiveLimit(sqlite3* db, const std::string& profile, const std::string& resource);
// The limit as a number; nullopt for UNLIMITED (and NULL).
std::optional<double> numericLimit(sqlite3* db, const std::string& profile, const std::string& resource);

// At logon, once the user is known. A wrong password counts towards
// FAILED_LOGIN_ATTEMPTS (the caller then refuses with ORA-01017); a right
// one meets the lock, CREATE SESSION, expiry and SESSIONS_PER_USER checks
// (ORA-28000, ORA-01045, ORA-28001, ORA-02391) and clears the count. A
// logon let in during the grace period is warned (ORA-28002); the profile's
// IDLE_TIME and CONNECT_TIME go with it to the session.
LogonTerms checkLogon(sqlite3* db, const UserInfo& user, bool passwordOk);

// A new password for an existing user: PASSWORD_REUSE_TIME/MAX (ORA-28007).
void checkPasswordReuse(sqlite3* db, const std::string& user, const std::string& profile,
                        const std::string& password);
// Remembers a password the user has had, for the reuse limits.
void rememberPassword(sqlite3* db, const std::string& user, const std::string& password);
// Forgets a dropped user's logon state and password history.
void forgetAccount(sqlite3* db, const std::string& user);

// Before a segment of `owner` takes `moreBytes` more in `tablespace`:
// ORA-01950 for a new segment where the owner has no quota, ORA-01536 when
// the owner's segments there would pass the quota. SYS and holders of
// UNLIMITED TABLESPACE pass.
void checkQuota(sqlite3* db, const std::string& owner, const std::string& tablespace, int64_t moreBytes,
                bool newSegment);

}  // namespace tarvik::server::security
