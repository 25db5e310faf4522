-- Kitchen articles: 100 that the exporter streams, plus rows it must pass
-- over. created_at is declared DATETIME, so its text is normalised.
CREATE TABLE posts (
  id INTEGER PRIMARY KEY,
  keyword TEXT NOT NULL,
  slug TEXT NOT NULL,
  images TEXT,
  ai_title TEXT,
  snippet TEXT,
  created_at DATETIME NOT NULL
);
CREATE INDEX posts_slug ON posts(slug);
-- A table the exporter does not read.
CREATE TABLE keyword_queue (keyword TEXT PRIMARY KEY, queued_at TEXT);
INSERT INTO keyword_queue VALUES ('kitchen cabinet hardware', '2024-02-01'), ('kitchen window ideas', '2024-02-02');

CREATE TEMP TABLE setting(name TEXT PRIMARY KEY, value);
INSERT INTO setting VALUES ('count', 100), ('first_id', 1000), ('first_day', '2023-11-20 06:15:00'), ('date_forms', 6);

CREATE TEMP TABLE style(pos INTEGER PRIMARY KEY, name TEXT, title TEXT, a TEXT, b TEXT, c TEXT);
INSERT INTO style VALUES
  (0, 'modern farmhouse', 'Modern Farmhouse', 'f5f2ec', 'e2dacb', '3d4a3f'),
  (1, 'shaker', 'Shaker', 'eef0ea', 'd3d9cc', '5b6e58'),
  (2, 'two-tone', 'Two-Tone', 'eef2f6', 'c9d3de', '24364d'),
  (3, 'all-white', 'All-White', 'fbfbfa', 'ecebe7', 'b8b4aa'),
  (4, 'navy blue', 'Navy Blue', 'e9edf3', 'c2cddd', '1d2f52'),
  (5, 'sage green', 'Sage Green', 'eef2ea', 'cfdac6', '6f8a63'),
  (6, 'terracotta', 'Terracotta', 'f8ebe2', 'ebc5ad', 'b0583a'),
  (7, 'walnut', 'Walnut', 'f1e9e0', 'd6c0a8', '5c3d26'),
  (8, 'concrete', 'Concrete', 'e7e7e5', 'c4c4c0', '5d5f60'),
  (9, 'retro', 'Retro', 'fdf0d8', 'f7cf8e', 'd0492f');

CREATE TEMP TABLE subject(pos INTEGER PRIMARY KEY, name TEXT, title TEXT);
INSERT INTO subject VALUES
  (0, 'kitchen', 'Kitchen'),
  (1, 'kitchen island', 'Kitchen Island'),
  (2, 'galley kitchen', 'Galley Kitchen'),
  (3, 'pantry', 'Pantry'),
  (4, 'breakfast nook', 'Breakfast Nook'),
  (5, 'backsplash', 'Backsplash'),
  (6, 'open shelving', 'Open Shelving'),
  (7, 'kitchen lighting', 'Kitchen Lighting'),
  (8, 'small kitchen', 'Small Kitchen'),
  (9, 'butler''s pantry', 'Butler''s Pantry');

CREATE TEMP TABLE paragraph(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO paragraph VALUES
  (0, 'Every good {kw} begins with the work triangle: the sink, the hob and the fridge should sit within a few steps of each other, with no tall cabinet or island corner cutting across the path between them.'),
  (1, 'A {style} scheme looks deliberate when the cabinet colour, the worktop and the floor each play a clear role. Let one of them lead, let the second support it and keep the third quiet.'),
  (2, 'Worktops take the most abuse. Quartz shrugs off stains, oiled oak ages beautifully but needs care, and a stainless steel run next to the hob is what professional cooks choose. Mixing two materials is perfectly fine.'),
  (3, 'Plan task lighting before you choose pendants. Strip lights under the wall cabinets illuminate the worktop where you chop, while pendants over the {subject} set the mood and define the space.'),
  (4, 'Storage & workflow: store things where you first use them. Pans go beside the hob, glasses near the sink or fridge, and the everyday plates in a deep drawer at hip height, not on a high shelf.'),
  (5, 'Open shelves show off a {style} collection of bowls and jars, but they gather dust. Limit them to the items you use every week so that everything on display is washed often anyway.'),
  (6, 'Hardware is the jewellery of a {subject}. Swapping dated knobs for brushed brass, matte black or leather pulls costs little and changes the character of the whole room in an afternoon.'),
  (7, 'Allow at least 100 cm of clearance around an island so that two people can pass while the dishwasher door is open; in a busy family {subject}, 120 cm is more comfortable.'),
  (8, 'Tiles set the tone. Classic metro tiles suit almost any {style} kitchen, handmade zellige adds shimmer and movement, and a single slab of stone behind the hob is easy to wipe and feels generous.'),
  (9, 'Budget tip: painting existing cabinet doors in a {style} shade and replacing only the worktop can deliver most of the impact of a new kitchen for a fraction of the price (often < 20% of it).'),
  (10, 'Ventilation is easy to overlook. A quiet, well-sized extractor keeps grease off the cabinets and cooking smells out of the living area, which matters even more in an open-plan {subject}.'),
  (11, 'Bring in something soft: a runner in front of the sink, a linen blind and a couple of cookbooks leaning against the wall make a {kw} feel warm instead of clinical.'),
  (12, 'Small spaces benefit from tall storage. Take wall cabinets right up to the ceiling, add a rail for utensils and choose an integrated fridge so the {subject} reads as one calm surface.'),
  (13, 'Think about how you entertain. If friends always gather where the cooking happens, give them a couple of stools at the counter and somewhere to put a glass that is out of the cook''s way.');

CREATE TEMP TABLE caption(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO caption VALUES
  (0, '{Style} {Subject} with brass details'),
  (1, 'Morning light over a {style} worktop'),
  (2, 'Open shelves with everyday ceramics'),
  (3, 'Pendant lights over the island'),
  (4, 'A {Style} {Subject} after the refresh'),
  (5, 'Herbs & oils within reach of the hob'),
  (6, 'Handmade tiles behind the range'),
  (7, 'Bar stools tucked under the counter');

CREATE TEMP TABLE headline(pos INTEGER PRIMARY KEY, pattern TEXT);
INSERT INTO headline VALUES
  (0, '{n} {Style} {Subject} Ideas for Cooks Who Love to Host'),
  (1, 'Inside a {Style} {Subject}: Smart Storage & Warm Materials'),
  (2, 'How to Plan a {Style} {Subject} That Works Every Day'),
  (3, 'The {Style} {Subject} We Can''t Stop Thinking About'),
  (4, '{Style} {Subject} Makeover Ideas on a Real Budget'),
  (5, '{n} Clever {Style} {Subject} Details Worth Copying');

CREATE TEMP TABLE extra(pos INTEGER PRIMARY KEY, phrase TEXT);
INSERT INTO extra VALUES (0, 'cabinet colours'), (1, 'worktop ideas'), (2, 'lighting'), (3, 'storage hacks'), (4, 'tile ideas');

-- Rows the exporter never reads (no pictures, no snippet) or reads and drops
-- (a snippet without paragraphs or one that is no JSON).
INSERT INTO posts (id, keyword, slug, images, ai_title, snippet, created_at) VALUES
  (1005, 'kitchen sink ideas', 'kitchen-sink-ideas', '[]', NULL, '{"related_kw":[],"description":["No pictures yet."]}', '2023-11-21 09:00:00'),
  (1205, 'kitchen tap ideas', 'kitchen-tap-ideas', '[{"image_url":"https://example.invalid/tap.jpg","title":"Tap"}]', NULL, '', '2023-11-22 09:00:00'),
  (1405, 'spice rack ideas', 'spice-rack-ideas', '[{"image_url":"https://example.invalid/spice.jpg","title":"Spices"}]', NULL, char(9, 10, 9), '2023-11-23 09:00:00'),
  (1605, 'kitchen rug ideas', 'kitchen-rug-ideas', '[{"image_url":"https://example.invalid/rug.jpg","title":"Rug"}]', NULL, 'description: a rug', '2023-11-24 09:00:00'),
  (1805, 'kitchen cart ideas', 'kitchen-cart-ideas', '[{"image_url":"https://example.invalid/cart.jpg","title":"Cart"}]', NULL, '{"related_kw":["kitchen cart ideas"],"description":null}', '2023-11-25 09:00:00');
