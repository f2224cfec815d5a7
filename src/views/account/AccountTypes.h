#pragma once

// The sign-in area's account types, as the account views use them.
#include "auth/AccountStatus.h"
#include "auth/AuthenticatedUser.h"
