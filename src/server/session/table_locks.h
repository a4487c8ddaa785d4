#pragma once
// Table locks (LOCK TABLE, and the row-exclusive lock every DML takes on
// its table) live in the lock file (engine/shared_locks.h), so that sessions
// of other processes see them. Modes as Oracle numbers them: 2 row share,
// 3 row exclusive, 4 share, 5 share row exclusive, 6 exclusive.

#include "server/engine/shared_locks.h"
