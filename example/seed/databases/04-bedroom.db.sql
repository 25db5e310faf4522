-- Bedroom articles: 45 that the exporter streams, plus rows it must pass
-- over. created_at is declared DATETIME, so its text is normalised.
CREATE TABLE posts (
  id INTEGER PRIMARY KEY,
  keyword TEXT,
  slug TEXT,
  images TEXT,
  ai_title TEXT,
  snippet TEXT,
  created_at DATETIME
);

CREATE TEMP TABLE setting(name TEXT PRIMARY KEY, value);
INSERT INTO setting VALUES ('count', 45), ('first_id', 10), ('first_day', '2024-06-03 09:40:00'), ('date_forms', 6);

CREATE TEMP TABLE style(pos INTEGER PRIMARY KEY, name TEXT, title TEXT, a TEXT, b TEXT, c TEXT);
INSERT INTO style VALUES
  (0, 'calm', 'Calm', 'eef1f5', 'd3dbe6', '6b7f99'),
  (1, 'cozy', 'Cozy', 'f6ece2', 'e4cdb6', '9b6b4a'),
  (2, 'boho', 'Boho', 'f7e8dc', 'e8c3a6', 'b66a45'),
  (3, 'luxury', 'Luxury', 'ece9f0', 'cfc7d9', '3e2f5b'),
  (4, 'small', 'Small', 'f3f4f1', 'dfe2da', '7b8a6f'),
  (5, 'guest', 'Guest', 'f4f1ee', 'ded6ce', '8c7b6b'),
  (6, 'teen', 'Teen', 'e9f1f7', 'c2d8ea', '2d6a9f'),
  (7, 'vintage', 'Vintage', 'f6efe4', 'e6d3b3', '8f5e3b'),
  (8, 'nordic', 'Nordic', 'eff2f2', 'd6dddd', '5f7373');

CREATE TEMP TABLE subject(pos INTEGER PRIMARY KEY, name TEXT, title TEXT);
INSERT INTO subject VALUES
  (0, 'bedroom', 'Bedroom'),
  (1, 'headboard wall', 'Headboard Wall'),
  (2, 'bedside table', 'Bedside Table'),
  (3, 'walk-in closet', 'Walk-In Closet'),
  (4, 'attic bedroom', 'Attic Bedroom');

CREATE TEMP TABLE paragraph(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO paragraph VALUES
  (0, 'A {kw} should help you switch off. Start with the bed: invest in the best mattress you can afford, then build the rest of the room around it, keeping screens and work out of sight.'),
  (1, 'Colour sets the mood. Soft, muted shades such as clay, sage and dusty blue lower the energy of a {style} room, while a darker wall behind the bed makes it feel enclosed and restful.'),
  (2, 'Layer the bedding: a fitted sheet, a light duvet, a textured throw at the foot of the bed and two or three pillows per side. Stick to natural fibres such as cotton, linen and wool for a {style} look that breathes.'),
  (3, 'Lighting & switches: every bedroom needs a soft light you can reach without getting up. Wall-mounted reading lamps free the bedside table, and a dimmer on the main light is worth every penny.'),
  (4, 'Curtains do double duty. Blackout lining helps you sleep through summer mornings, while floor-length panels hung close to the ceiling make the {subject} look taller than it is.'),
  (5, 'Keep the floor clear. Under-bed drawers, a tall chest instead of a wide one and hooks behind the door stop clothes from piling up, which is the fastest way to make a {style} room feel calm.'),
  (6, 'A {subject} is personal, so display a few things that matter to you: a framed photograph, a small stack of books, a plant that copes with low light. Fewer, better objects read as intentional.'),
  (7, 'Budget tip: a new headboard changes the whole bed. An upholstered panel, a painted arch or even a large piece of fabric hung from a rail costs much less than a new bed frame (often < 100 EUR).'),
  (8, 'Mind the temperature. Most people sleep best at around 18 °C; a ceiling fan, breathable bedding and a window that opens easily make a bigger difference than any decoration.'),
  (9, 'Add softness underfoot. A large rug that runs out at least 60 cm on each side of the bed means your first step in the morning lands on something warm in every {style} bedroom.');

CREATE TEMP TABLE caption(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO caption VALUES
  (0, '{Style} {Subject} in morning light'),
  (1, 'Linen bedding & a wool throw'),
  (2, 'Wall lights beside the bed'),
  (3, 'A {style} reading corner by the window'),
  (4, 'Painted arch behind the headboard'),
  (5, 'Soft curtains hung close to the ceiling');

CREATE TEMP TABLE headline(pos INTEGER PRIMARY KEY, pattern TEXT);
INSERT INTO headline VALUES
  (0, '{n} {Style} {Subject} Ideas for Better Sleep'),
  (1, 'A {Style} {Subject} That Feels Like a Hotel & Costs Less'),
  (2, 'How to Make a {Style} {Subject} Feel Calm Again'),
  (3, 'The "Sunday Morning" {Style} {Subject}'),
  (4, 'A Stylist''s Notes on the {Style} {Subject}');

CREATE TEMP TABLE extra(pos INTEGER PRIMARY KEY, phrase TEXT);
INSERT INTO extra VALUES (0, 'colour schemes'), (1, 'lighting'), (2, 'storage'), (3, 'bedding ideas');

-- Rows the exporter never reads or reads and drops.
INSERT INTO posts (id, keyword, slug, images, ai_title, snippet, created_at) VALUES
  (-10, 'archived bedroom ideas', 'archived-bedroom-ideas', '[{"image_url":"https://example.invalid/old.jpg","title":"Old"}]', NULL, '{"related_kw":[],"description":["Negative ids are never read."]}', '2024-01-01'),
  (55, 'mattress buying guide', 'mattress-buying-guide', '[]', NULL, '{"related_kw":[],"description":["No pictures yet."]}', '2024-06-05'),
  (155, 'bed frame ideas', 'bed-frame-ideas', '[{"image_url":"https://example.invalid/frame.jpg","title":"Frame"}]', NULL, '{"related_kw":["bed frame ideas"],"description":[]}', '2024-06-10');
