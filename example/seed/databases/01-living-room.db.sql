-- Living-room articles: 100 that the exporter streams, plus rows it must pass
-- over. created_at is declared DATETIME, so its text is normalised.
CREATE TABLE posts (
  id INTEGER PRIMARY KEY,
  keyword TEXT,
  slug TEXT,
  images TEXT,
  ai_title TEXT,
  snippet TEXT,
  created_at DATETIME,
  word_count INTEGER -- not read by the exporter
);

CREATE TEMP TABLE setting(name TEXT PRIMARY KEY, value);
INSERT INTO setting VALUES ('count', 100), ('first_id', 10), ('first_day', '2023-09-04 07:30:00'), ('date_forms', 6);

CREATE TEMP TABLE style(pos INTEGER PRIMARY KEY, name TEXT, title TEXT, a TEXT, b TEXT, c TEXT);
INSERT INTO style VALUES
  (0, 'scandinavian', 'Scandinavian', 'eef1f3', 'd9dee2', '8da3b0'),
  (1, 'japandi', 'Japandi', 'efe6da', 'd8c8b4', '7d6a55'),
  (2, 'mid-century', 'Mid-Century', 'f3e3c7', 'e0b98a', 'b5562f'),
  (3, 'farmhouse', 'Farmhouse', 'f4f1ea', 'ddd3c2', '6f7d63'),
  (4, 'coastal', 'Coastal', 'e8f3f6', 'bcdbe4', '3f7f99'),
  (5, 'industrial', 'Industrial', 'd9d9d6', 'a9a8a3', '4a4a48'),
  (6, 'bohemian', 'Bohemian', 'f6e2d3', 'e3b49a', 'a24f3a'),
  (7, 'minimalist', 'Minimalist', 'f7f7f5', 'e6e5e1', '9c9a94'),
  (8, 'art deco', 'Art Deco', 'e5ecea', 'b9cbc6', '1f4e4a'),
  (9, 'mediterranean', 'Mediterranean', 'fbf1e2', 'f0d2a6', '2f5d8a');

CREATE TEMP TABLE subject(pos INTEGER PRIMARY KEY, name TEXT, title TEXT);
INSERT INTO subject VALUES
  (0, 'living room', 'Living Room'),
  (1, 'reading nook', 'Reading Nook'),
  (2, 'fireplace wall', 'Fireplace Wall'),
  (3, 'gallery wall', 'Gallery Wall'),
  (4, 'small apartment lounge', 'Small Apartment Lounge'),
  (5, 'sectional sofa layout', 'Sectional Sofa Layout'),
  (6, 'window seat', 'Window Seat'),
  (7, 'media wall', 'Media Wall'),
  (8, 'bookshelf styling', 'Bookshelf Styling'),
  (9, 'open-plan living area', 'Open-Plan Living Area');

CREATE TEMP TABLE paragraph(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO paragraph VALUES
  (0, 'A {kw} works best when it starts with how you actually use the space. Before you buy a single cushion, note where people sit in the evening, where the light falls at four o''clock and which corner collects clutter. Those three observations will shape every decision that follows.'),
  (1, 'The {style} look relies on a restrained palette. Pick one base colour for the walls, one for the large upholstery and one accent that repeats at least three times around the room: in a throw, a vase and the spine of a book. Repetition is what makes a room feel planned rather than accidental.'),
  (2, 'Layer your lighting. A ceiling pendant alone flattens a room, so add a floor lamp beside the main seat, a small lamp on a shelf and, if you can, a dimmer. Warm bulbs around 2700 K keep the {subject} inviting after dark.'),
  (3, 'Rugs anchor the furniture. Choose one large enough that at least the front legs of every seat rest on it; a rug that floats in the middle of the floor makes even a generous {subject} look smaller than it is.'),
  (4, 'Texture does the work that colour cannot. Linen, wool, rattan and a little aged wood give a {style} scheme depth without adding visual noise. Mix matte and soft surfaces, then add one thing that shines, such as brass or glazed ceramic.'),
  (5, 'Keep walkways at least 90 cm wide (> 3 ft) so the room feels easy to move through. If the layout forces a tight pinch point, swap a bulky armchair for a slim accent chair or a pair of stools that tuck away.'),
  (6, 'Storage is the quiet hero of any {kw}. Closed cabinets below and open shelves above let you hide the remote controls, chargers and board games while still showing a few favourite objects.'),
  (7, 'Plants bring a {style} interior to life. A tall olive tree or fiddle-leaf fig fills an empty corner, while trailing pothos softens the edge of a shelf. Group small pots in odd numbers for a natural look.'),
  (8, 'Art & mirrors: hang pieces so their centre sits roughly at eye level, about 145 cm from the floor. Over a sofa, leave a gap of 20 to 25 cm between the frame and the back cushions so the arrangement reads as one composition.'),
  (9, 'Budget tip: paint is still the cheapest transformation there is. A {style} colour on a single wall, or even just on the skirting and door frames, changes the mood of the {subject} for the price of a couple of tins.'),
  (10, 'Do not be afraid of empty space. A {style} room breathes when shelves are only two-thirds full and when at least one wall is left calm. Edit the accessories every season and store what you take away.'),
  (11, 'Think about the view from the doorway. The first thing you see when you walk into the {subject} should be its best feature, whether that is a window, a fireplace or a statement sofa, not the back of a television.'),
  (12, 'Finish with scent and sound: a soft throw over the arm of the sofa, a candle on the coffee table and a small speaker hidden on a shelf make a {kw} feel lived-in from the very first evening.'),
  (13, 'If you rent, choose changes you can take with you: freestanding shelving, plug-in wall lights, large framed prints leaned on a console and removable wallpaper on the back of a bookcase all add {style} character without a deposit dispute.');

CREATE TEMP TABLE caption(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO caption VALUES
  (0, '{Style} {Subject} with soft afternoon light'),
  (1, 'Layered textiles in a {style} {subject}'),
  (2, 'A calm corner of a {Style} {Subject}'),
  (3, 'Warm lamp light and a low sofa'),
  (4, 'Neutral walls and a bold accent colour'),
  (5, '{Style} shelving styled with books & ceramics'),
  (6, 'Tall window framing a reading chair'),
  (7, 'The "before & after" of a weekend refresh');

CREATE TEMP TABLE headline(pos INTEGER PRIMARY KEY, pattern TEXT);
INSERT INTO headline VALUES
  (0, '{n} {Style} {Subject} Ideas That Feel Calm and Collected'),
  (1, '{Style} {Subject} Ideas: Texture & Light Done Right'),
  (2, 'How to Style a {Style} {Subject} Without Overthinking It'),
  (3, 'The "Less Is More" {Style} {Subject}'),
  (4, 'A Designer''s Guide to the {Style} {Subject}'),
  (5, '{Style} {Subject}: {n} Looks We Keep Coming Back To');

CREATE TEMP TABLE extra(pos INTEGER PRIMARY KEY, phrase TEXT);
INSERT INTO extra VALUES (0, 'lighting'), (1, 'colour palette'), (2, 'storage ideas'), (3, 'furniture layout'), (4, 'decor accessories');

-- Rows the exporter never reads (no pictures, no snippet) or reads and drops
-- (a snippet without paragraphs). They sit between the generated ids.
INSERT INTO posts (id, keyword, slug, images, ai_title, snippet, created_at) VALUES
  (0, 'draft living room ideas', 'draft-living-room-ideas', '[{"image_url":"https://example.invalid/a.jpg","title":"Draft"}]', 'Draft', '{"related_kw":[],"description":["Row 0 is never read: ids start above 0."]}', '2023-09-01 10:00:00'),
  (15, 'living room paint colours', 'living-room-paint-colours', '', 'Living Room Paint Colours', '{"related_kw":[],"description":["No pictures yet."]}', '2023-09-05 09:00:00'),
  (25, 'sofa buying guide', 'sofa-buying-guide', '[]', 'Sofa Buying Guide', '{"related_kw":[],"description":["No pictures yet."]}', '2023-09-06 09:00:00'),
  (35, 'living room curtains', 'living-room-curtains', NULL, NULL, '{"related_kw":[],"description":["No pictures yet."]}', '2023-09-07 09:00:00'),
  (45, 'coffee table styling', 'coffee-table-styling', '[{"image_url":"https://example.invalid/b.jpg","title":"Coffee table"}]', NULL, NULL, '2023-09-08 09:00:00'),
  (55, 'console table ideas', 'console-table-ideas', '[{"image_url":"https://example.invalid/c.jpg","title":"Console"}]', NULL, '   ', '2023-09-09 09:00:00'),
  (65, 'ottoman ideas', 'ottoman-ideas', '[{"image_url":"https://example.invalid/d.jpg","title":"Ottoman"}]', NULL, '{"related_kw":["ottoman ideas","storage"],"description":[]}', '2023-09-10 09:00:00'),
  (75, 'throw pillow ideas', 'throw-pillow-ideas', '[{"image_url":"https://example.invalid/e.jpg","title":"Pillows"}]', NULL, '{"related_kw":["throw pillow ideas"]}', '2023-09-11 09:00:00'),
  (85, 'floor lamp ideas', 'floor-lamp-ideas', '[{"image_url":"https://example.invalid/f.jpg","title":"Lamp"}]', NULL, '{"related_kw":[1,2],"description":["A number among the keywords spoils the whole snippet."]}', '2023-09-12 09:00:00');
UPDATE posts SET word_count = 600 + id;
