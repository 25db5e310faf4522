// RenderRoom: the memory one thread's page renders grow and keep for the
// next page: the template engine's room and the content layout's scratch.
// Whoever starts a thread that renders owns its room and hands it to every
// render there; a room is never used by two threads at once, and ends with
// its owner.
#pragma once

#include "site/content_layout.h"
#include "template/render_room.h"

struct RenderRoom {
  TemplateRoom templates;
  LayoutRoom layout;
};
