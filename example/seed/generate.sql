-- Fills the table posts with generated articles from the theme tables that a
-- database's own seed file (seed/databases/*.sql) created just before this
-- file runs:
--   setting(name, value)          count: articles to generate; first_id: id of
--                                 the first one (ids then grow by 10);
--                                 first_day: date of the first article;
--                                 date_forms: how many of the created_at
--                                 spellings below to rotate through (3 or 6)
--   style(pos, name, title, a, b, c)   design styles with three colours
--   subject(pos, name, title)          what the article is about
--   paragraph(pos, body)               paragraph texts
--   caption(pos, body)                 picture captions
--   headline(pos, pattern)             article titles
--   extra(pos, phrase)                 endings of related keywords
-- Texts may hold the placeholders {kw}, {style}, {Style}, {subject},
-- {Subject} and {n}, replaced per article.
-- Article i combines style i mod |style| with subject i div |style|, so every
-- keyword (and slug) of a database is different.

CREATE TEMP TABLE seq(j INTEGER PRIMARY KEY);
WITH RECURSIVE c(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM c WHERE j < 499)
INSERT INTO seq SELECT j FROM c;

CREATE TEMP VIEW base AS
SELECT
  seq.j AS i,
  st.name AS style, st.title AS style_title, st.a AS ca, st.b AS cb, st.c AS cc,
  su.name AS subject, su.title AS subject_title,
  st.name || ' ' || su.name || ' ideas' AS keyword,
  (SELECT name FROM style WHERE pos = (st.pos + 1) % (SELECT count(*) FROM style)) AS next_style,
  (SELECT name FROM subject WHERE pos = (su.pos + 1) % (SELECT count(*) FROM subject)) AS next_subject,
  8 + (seq.j * 7) % 23 AS n,
  5 + (seq.j * 7) % 5 AS paragraphs,
  1 + (seq.j * 5) % 6 AS pictures,
  julianday((SELECT value FROM setting WHERE name = 'first_day'))
    + seq.j * 1.37 + 0.3 + ((seq.j * 29) % 40) / 100.0 AS day
FROM seq
JOIN style st ON st.pos = seq.j % (SELECT count(*) FROM style)
JOIN subject su ON su.pos = (seq.j / (SELECT count(*) FROM style)) % (SELECT count(*) FROM subject)
WHERE seq.j < (SELECT value FROM setting WHERE name = 'count');

-- One illustration per picture: a room with a window, a lamp and a sofa in
-- the style's colours, as an SVG data URI, so that pages show pictures
-- without any network.
CREATE TEMP VIEW picture AS
SELECT
  b.i AS i, k.j AS k,
  'data:image/svg+xml,' || replace(replace(replace(replace(
    '<svg xmlns=''http://www.w3.org/2000/svg'' viewBox=''0 0 1200 800''>'
    || '<defs><linearGradient id=''g'' x1=''0'' y1=''0'' x2=''0'' y2=''1''>'
    || '<stop offset=''0'' stop-color=''#' || b.ca || '''/>'
    || '<stop offset=''1'' stop-color=''#' || b.cb || '''/></linearGradient></defs>'
    || '<rect width=''1200'' height=''800'' fill=''url(#g)''/>'
    || '<rect x=''' || (80 + (b.i * 53 + k.j * 97) % 300) || ''' y=''110'' width=''300'' height=''380'' rx=''6'' fill=''#fff'' fill-opacity=''.45''/>'
    || '<path d=''M' || (230 + (b.i * 53 + k.j * 97) % 300) || ' 110V490M' || (80 + (b.i * 53 + k.j * 97) % 300) || ' 300h300'' stroke=''#fff'' stroke-width=''10'' opacity=''.6''/>'
    || '<rect y=''590'' width=''1200'' height=''210'' fill=''#' || b.cc || ''' fill-opacity=''.35''/>'
    || '<rect x=''' || (520 + (b.i * 17 + k.j * 41) % 180) || ''' y=''450'' width=''460'' height=''170'' rx=''48'' fill=''#' || b.cc || '''/>'
    || '<rect x=''' || (550 + (b.i * 17 + k.j * 41) % 180) || ''' y=''395'' width=''400'' height=''95'' rx=''36'' fill=''#' || b.cc || ''' fill-opacity=''.8''/>'
    || '<circle cx=''' || (1040 - (b.i * 31 + k.j * 61) % 120) || ''' cy=''230'' r=''70'' fill=''#fff'' fill-opacity=''.55''/>'
    || '<rect x=''' || (1036 - (b.i * 31 + k.j * 61) % 120) || ''' y=''300'' width=''8'' height=''300'' fill=''#' || b.cc || ''' fill-opacity=''.6''/>'
    || '</svg>',
    ' ', '%20'), '<', '%3C'), '>', '%3E'), '#', '%23') AS uri,
  replace(replace(replace(replace(cp.body,
    '{Style}', b.style_title), '{Subject}', b.subject_title), '{style}', b.style), '{subject}', b.subject) AS title
FROM base b
JOIN seq k ON k.j < b.pictures
JOIN caption cp ON cp.pos = (b.i + k.j * 3) % (SELECT count(*) FROM caption);

CREATE TEMP VIEW body AS
SELECT
  b.i AS i, p.j AS j,
  replace(replace(replace(replace(replace(pg.body,
    '{kw}', b.style || ' ' || b.subject), '{Style}', upper(substr(b.style, 1, 1)) || substr(b.style, 2)),
    '{style}', b.style), '{Subject}', upper(substr(b.subject, 1, 1)) || substr(b.subject, 2)),
    '{subject}', b.subject) AS text
FROM base b
JOIN seq p ON p.j < b.paragraphs
JOIN paragraph pg ON pg.pos = (b.i * 3 + p.j * 5) % (SELECT count(*) FROM paragraph);

INSERT INTO posts (id, keyword, slug, images, ai_title, snippet, created_at)
SELECT
  (SELECT value FROM setting WHERE name = 'first_id') + b.i * 10,
  b.keyword,
  replace(replace(b.keyword, '''', ''), ' ', '-'),
  -- Every 19th article has an images value that is no list: it is exported
  -- without pictures.
  CASE WHEN b.i % 19 = 3 THEN '{}'
       ELSE (SELECT json_group_array(json_object('image_url', uri, 'title', title))
             FROM (SELECT uri, title FROM picture WHERE picture.i = b.i ORDER BY k)) END,
  -- Some articles have no title of their own: NULL or empty, the page then
  -- takes the keyword.
  CASE WHEN b.i % 11 = 5 THEN NULL
       WHEN b.i % 13 = 7 THEN ''
       ELSE replace(replace(replace(h.pattern,
         '{Style}', b.style_title), '{Subject}', b.subject_title), '{n}', b.n) END,
  json_object(
    'related_kw',
    CASE WHEN b.i % 17 = 9 THEN json_array(b.keyword)
         ELSE json_array(b.keyword,
                         b.style || ' ' || b.next_subject,
                         b.next_style || ' ' || b.subject,
                         b.subject || ' ' || x.phrase,
                         b.style || ' ' || b.subject || ' on a budget') END,
    'description',
    (SELECT json_group_array(text) FROM (SELECT text FROM body WHERE body.i = b.i ORDER BY j))),
  CASE b.i % (SELECT value FROM setting WHERE name = 'date_forms')
    WHEN 0 THEN strftime('%Y-%m-%d %H:%M:%S', b.day)
    WHEN 1 THEN strftime('%Y-%m-%dT%H:%M:%SZ', b.day)
    WHEN 2 THEN strftime('%Y-%m-%d', b.day)
    WHEN 3 THEN strftime('%Y-%m-%d %H:%M', b.day)
    WHEN 4 THEN strftime('%Y-%m-%dT%H:%M:%f', b.day) || '+00:00'
    ELSE strftime('%Y-%m-%d %H:%M:%f', b.day) || ' +0000 UTC m=+0.0' || (1000 + b.i)
  END
FROM base b
JOIN headline h ON h.pos = b.i % (SELECT count(*) FROM headline)
JOIN extra x ON x.pos = b.i % (SELECT count(*) FROM extra)
ORDER BY b.i;
