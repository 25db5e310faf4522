// The project's config.json, read at start-up by every program of the
// project.
#pragma once

#include "main/config.h"

// Reads and decodes config.json at the project root; a file that cannot be
// read or decoded ends the process with its fatal line.
Config loadProjectConfig();
