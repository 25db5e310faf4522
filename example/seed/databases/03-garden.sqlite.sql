-- Garden articles: 100 that the exporter streams, plus rows it must pass
-- over. created_at is declared TEXT, so its text reaches the pages as stored.
CREATE TABLE posts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  keyword TEXT,
  slug TEXT,
  images TEXT,
  ai_title TEXT,
  snippet TEXT,
  created_at TEXT
);

CREATE TEMP TABLE setting(name TEXT PRIMARY KEY, value);
INSERT INTO setting VALUES ('count', 100), ('first_id', 20), ('first_day', '2024-02-12 08:05:00'), ('date_forms', 3);

CREATE TEMP TABLE style(pos INTEGER PRIMARY KEY, name TEXT, title TEXT, a TEXT, b TEXT, c TEXT);
INSERT INTO style VALUES
  (0, 'cottage', 'Cottage', 'eaf2e3', 'c9dcb8', '6d8f4e'),
  (1, 'mediterranean', 'Mediterranean', 'f9efe0', 'e9cfa5', '9a6a3a'),
  (2, 'zen', 'Zen', 'eef0ec', 'cdd3ca', '4f5d4b'),
  (3, 'wildflower', 'Wildflower', 'f5f0dc', 'dfe6b3', '8a5a9c'),
  (4, 'modern', 'Modern', 'edf0f0', 'cdd4d4', '3b4648'),
  (5, 'tropical', 'Tropical', 'e5f4ea', 'b4dec2', '1f7a4c'),
  (6, 'rustic', 'Rustic', 'f3eadf', 'dcc7ab', '7a5232'),
  (7, 'urban', 'Urban', 'e8e9ec', 'c5c8cf', '4b5563'),
  (8, 'desert', 'Desert', 'fbeee0', 'f0cfa9', 'c0703c'),
  (9, 'english', 'English', 'edf3e9', 'cadfc0', '3e6b3a');

CREATE TEMP TABLE subject(pos INTEGER PRIMARY KEY, name TEXT, title TEXT);
INSERT INTO subject VALUES
  (0, 'garden', 'Garden'),
  (1, 'patio', 'Patio'),
  (2, 'balcony garden', 'Balcony Garden'),
  (3, 'raised bed', 'Raised Bed'),
  (4, 'garden path', 'Garden Path'),
  (5, 'courtyard', 'Courtyard'),
  (6, 'pergola', 'Pergola'),
  (7, 'front yard', 'Front Yard'),
  (8, 'container garden', 'Container Garden'),
  (9, 'fire pit area', 'Fire Pit Area');

CREATE TEMP TABLE paragraph(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO paragraph VALUES
  (0, 'Start your {kw} by watching the sun for a full day. Note which corners get morning light, which bake in the afternoon and where the shade of the house or a neighbour''s tree falls. Plants chosen for the right spot need far less work later.'),
  (1, 'A {style} garden feels coherent when a few plants repeat. Choose three or four backbone species and plant them in drifts of three, five or seven, then let seasonal flowers change around them.'),
  (2, 'Hard landscaping comes first. Decide where paths, seating and storage go before you buy a single plant: the {subject} will be walked on and sat in every day, and those routes should feel natural.'),
  (3, 'Soil & water: dig in plenty of compost before planting and mulch afterwards. A 5 cm layer of bark or gravel keeps moisture in, suppresses weeds and gives a {style} scheme a tidy, finished look.'),
  (4, 'Containers let you garden anywhere. Group pots of different heights, use the same glaze or material for at least half of them and make sure every one has a drainage hole, even in a sheltered {subject}.'),
  (5, 'Lighting extends the evening. Solar stake lights mark a path, warm festoon lights over a {subject} create a ceiling of sorts, and one uplighter under a tree turns it into a sculpture after dark.'),
  (6, 'Think vertically in small spaces: trellis, wall planters and climbing roses or jasmine add greenery without taking up floor area, and they soften fences that would otherwise dominate the {subject}.'),
  (7, 'Budget tip: grow from seed and divide perennials. A single pot of hardy geraniums can be split into three or four plants in spring, and a packet of cosmos seeds costs less than one flowering plant.'),
  (8, 'Wildlife loves a {style} garden with a little untidiness. Leave a corner of long grass, add a shallow dish of water and choose single flowers that bees can reach; you will be rewarded with birdsong.'),
  (9, 'Choose furniture that suits how you relax. A bistro set fits a narrow balcony, a deep outdoor sofa turns a {subject} into a second living room, and a simple bench at the end of a path invites a pause.'),
  (10, 'Plan for every season. Evergreen shrubs and grasses give structure in winter, bulbs bring colour in spring and late-flowering asters keep the {kw} interesting well into autumn.'),
  (11, 'Keep maintenance realistic. If you have < 1 hour a week, favour shrubs and perennials over annual bedding, automatic drip irrigation over hand watering and gravel over a lawn that needs mowing.'),
  (12, 'Materials tie the garden to the house. Echo the colour of the brick or render in the paving, and repeat the timber of the window frames in a fence or pergola for a {style} look that feels built-in.'),
  (13, 'Add scent near the places you sit: lavender along the edge of a {subject}, a pot of mint by the door and a climbing rose over an arch make every evening outside a little more memorable.');

CREATE TEMP TABLE caption(pos INTEGER PRIMARY KEY, body TEXT);
INSERT INTO caption VALUES
  (0, '{Style} {Subject} in early summer'),
  (1, 'Gravel path edged with lavender'),
  (2, 'A {style} seating corner at dusk'),
  (3, 'Terracotta pots grouped by height'),
  (4, 'Climbing roses over a timber arch'),
  (5, 'Grasses & perennials in loose drifts'),
  (6, 'Festoon lights above the {subject}'),
  (7, 'Raised beds full of herbs and salad');

CREATE TEMP TABLE headline(pos INTEGER PRIMARY KEY, pattern TEXT);
INSERT INTO headline VALUES
  (0, '{n} {Style} {Subject} Ideas for Long Summer Evenings'),
  (1, 'Planting a {Style} {Subject}: Structure, Scent & Colour'),
  (2, 'How to Create a {Style} {Subject} That Looks After Itself'),
  (3, 'The "Weekend Project" {Style} {Subject}'),
  (4, 'A Gardener''s Guide to the {Style} {Subject}'),
  (5, '{Style} {Subject}: {n} Ideas Worth Stealing');

CREATE TEMP TABLE extra(pos INTEGER PRIMARY KEY, phrase TEXT);
INSERT INTO extra VALUES (0, 'planting plan'), (1, 'lighting'), (2, 'low maintenance'), (3, 'paving ideas'), (4, 'furniture');

-- Rows the exporter never reads or reads and drops.
INSERT INTO posts (id, keyword, slug, images, ai_title, snippet, created_at) VALUES
  (25, 'lawn care tips', 'lawn-care-tips', '', NULL, '{"related_kw":[],"description":["No pictures yet."]}', '2024-02-13'),
  (225, 'shed ideas', 'shed-ideas', '[{"image_url":"https://example.invalid/shed.jpg","title":"Shed"}]', NULL, NULL, '2024-02-20'),
  (425, 'hedge ideas', 'hedge-ideas', '[{"image_url":"https://example.invalid/hedge.jpg","title":"Hedge"}]', NULL, '{"related_kw":["hedge ideas"],"description":[]}', '2024-02-27'),
  (625, 'pond ideas', 'pond-ideas', '[{"image_url":"https://example.invalid/pond.jpg","title":"Pond"}]', NULL, '{"description":["Pond"]} and more', '2024-03-05');
