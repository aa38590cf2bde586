-- A results store as the third version of the program wrote it (dumped from a file that
-- program's own code filled through the journal's calls, with the test samples'
-- records, moments and URLs): five runs over the categories milk and bread. 1 done, card
-- 1 listed twice and card 2 listed without a record; 2 done, the categories in the other
-- order, card 1's phone changed, card 3 new, card 2 gone; 3 a test export stopped in its
-- listing phase; 4 interrupted with a card list of 0, 4, 1 and the records of 0 and 4;
-- 5 interrupted in its listing phase. 1 to 3 are packed and have their findings.
PRAGMA application_id = 1347637843;
PRAGMA user_version = 3;
BEGIN TRANSACTION;
CREATE TABLE runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  lock_key TEXT NOT NULL UNIQUE,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  outcome TEXT CHECK (outcome IN ('done', 'stopped', 'failed', 'dismissed')),
  test_export INTEGER NOT NULL,
  base_url TEXT NOT NULL,
  card_count INTEGER, listing_complete INTEGER,
  CHECK ((ended_at IS NULL) = (outcome IS NULL))
);
INSERT INTO runs VALUES(1,'fa7385065935dc44a4898e8d64891a2a',1700000000000,1700000020000,'done',0,'https://127.0.0.1:1',4,1);
INSERT INTO runs VALUES(2,'e37dcf5a294a35587b0d53331574937d',1700000100000,1700000120000,'done',0,'https://127.0.0.1:1',3,1);
INSERT INTO runs VALUES(3,'fae1d7ebfc58301ceae17f3716b2b8fd',1700000200000,1700000205000,'stopped',1,'https://127.0.0.1:1',NULL,NULL);
INSERT INTO runs VALUES(4,'edaba291abb302f13abb2646a4406bca',1700000300000,NULL,NULL,0,'https://127.0.0.1:1',3,1);
INSERT INTO runs VALUES(5,'7921b2c5189b4906aaba7361a1527bf9',1700000400000,NULL,NULL,0,'https://127.0.0.1:1',NULL,NULL);
CREATE TABLE listing_urls (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
INSERT INTO listing_urls VALUES(1,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(1,1,'https://127.0.0.1:1/producers/bread');
INSERT INTO listing_urls VALUES(2,0,'https://127.0.0.1:1/producers/bread');
INSERT INTO listing_urls VALUES(2,1,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(3,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(4,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(4,1,'https://127.0.0.1:1/producers/bread');
INSERT INTO listing_urls VALUES(5,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(5,1,'https://127.0.0.1:1/producers/bread');
CREATE TABLE log_lines (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  line TEXT NOT NULL,
  PRIMARY KEY (run_id, seq)
) WITHOUT ROWID;
INSERT INTO log_lines VALUES(4,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
INSERT INTO log_lines VALUES(4,1,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/0: успешно');
INSERT INTO log_lines VALUES(4,2,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/4: успешно');
INSERT INTO log_lines VALUES(5,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
CREATE TABLE cards (
  id INTEGER PRIMARY KEY,
  url TEXT NOT NULL UNIQUE,
  first_seen INTEGER,
  last_seen INTEGER,
  CHECK ((first_seen IS NULL) = (last_seen IS NULL))
);
INSERT INTO cards VALUES(1,'https://127.0.0.1:1/producer/0',1700000010000,1700000112000);
INSERT INTO cards VALUES(2,'https://127.0.0.1:1/producer/1',1700000011000,1700000110000);
INSERT INTO cards VALUES(3,'https://127.0.0.1:1/producer/2',NULL,NULL);
INSERT INTO cards VALUES(4,'https://127.0.0.1:1/producer/3',1700000111000,1700000111000);
INSERT INTO cards VALUES(5,'https://127.0.0.1:1/producer/4',NULL,NULL);
CREATE TABLE versions (
  id INTEGER PRIMARY KEY,
  card_id INTEGER NOT NULL REFERENCES cards (id),
  section TEXT NOT NULL, subsection TEXT NOT NULL, subsection2 TEXT NOT NULL,
  region TEXT NOT NULL, city TEXT NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL,
  legal_entity TEXT NOT NULL, inn TEXT NOT NULL, address TEXT NOT NULL, phone TEXT NOT NULL,
  whatsapp TEXT NOT NULL, email TEXT NOT NULL, website TEXT NOT NULL
);
INSERT INTO versions VALUES(1,1,'Раздел 0','Подраздел 0','Подраздел-2 0','Регион 0','Город 0','ООО «Заря-0»','Сыры и творог 0','Общество 0','770','ул. Заводская, 0','+7 000 0','+7 001 0','0@example.ru','https://zarya0.example');
INSERT INTO versions VALUES(2,2,'Раздел 1','Подраздел 1','Подраздел-2 1','Регион 1','Город 1','ООО «Заря-1»','Сыры и творог 1','Общество 1','771','ул. Заводская, 1','+7 000 1','+7 001 1','1@example.ru','https://zarya1.example');
INSERT INTO versions VALUES(3,2,'Раздел 1','Подраздел 1','Подраздел-2 1','Регион 1','Город 1','ООО «Заря-1»','Сыры и творог 1','Общество 1','771','ул. Заводская, 1','+7 000 11','+7 001 1','1@example.ru','https://zarya1.example');
INSERT INTO versions VALUES(4,4,'Раздел 3','Подраздел 3','Подраздел-2 3','Регион 3','Город 3','ООО «Заря-3»','Сыры и творог 3','Общество 3','773','ул. Заводская, 3','+7 000 3','+7 001 3','3@example.ru','https://zarya3.example');
INSERT INTO versions VALUES(5,5,'Раздел 4','Подраздел 4','Подраздел-2 4','Регион 4','Город 4','ООО «Заря-4»','Сыры и творог 4','Общество 4','774','ул. Заводская, 4','+7 000 4','+7 001 4','4@example.ru','https://zarya4.example');
CREATE TABLE run_cards (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  card_id INTEGER NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
INSERT INTO run_cards VALUES(4,0,1);
INSERT INTO run_cards VALUES(4,1,5);
INSERT INTO run_cards VALUES(4,2,2);
CREATE TABLE run_records (
  run_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  version_id INTEGER NOT NULL,
  fetched_at INTEGER NOT NULL,
  PRIMARY KEY (run_id, position),
  FOREIGN KEY (run_id, position) REFERENCES run_cards (run_id, position) ON DELETE CASCADE
) WITHOUT ROWID;
INSERT INTO run_records VALUES(4,0,1,1700000310000);
INSERT INTO run_records VALUES(4,1,5,1700000311000);
CREATE TABLE run_packs (
  run_id INTEGER PRIMARY KEY REFERENCES runs (id) ON DELETE CASCADE,
  record_count INTEGER NOT NULL,
  entries BLOB NOT NULL,
  lines BLOB NOT NULL
);
INSERT INTO run_packs VALUES(1,3,X'0113789c6361626262646666605cb067cdbf9f4917f82ff00300273a0632',X'019103789cad90410a82501086779d634ef07cef29042f681345ab022fd022835629a67b4da220a8234437b048224bbbc2cc8d9a75b82962563f33dfc7f0b7baca114a092db50d5a1b651b2d0de0116bbc62890fdad306732cf049291d004ba094f39d569409217a8df83c8a82a5b12ca5db42f228a3ac20f4bd783a0b2dde53c6921716b4c50aeb1f1cead331fcdea10df45d77ec4e1ce9c0c88f60e0c70bef1fcf749a3b3de1196b4a808bcdf9aca21dad016f1c2e4c26cc1658bd018afc9886');
INSERT INTO run_packs VALUES(2,3,X'0111789c636661616567667b706dc7bf9f4917f82ff003002b9b06a6',X'01c802789cad90310ac24014442beff14fb0bb7f23082bd8781415ec0c31f6894114043d8278832806319a7885f937f2d7924a64aa8179af98de88fb86d978e723f23e7014bc0b84135adc50e32907d9a2448597e47224d424b9f687aca530c68c3bf1799ac6cb602dfb81711a0e6ce364315d4d6689e54052a8e48d4a7668d0fee088fee070df8e61f715675cd04a46fa47a9b346f6b221dcb55c95cc94add07c00df188516');
INSERT INTO run_packs VALUES(3,0,X'0101789c63000000010001',X'0140789c014000bfff013e31342e31312e323032332032323a31333a32303a20d09fd0bed0b4d0bad0bbd18ed187d0b0d0b5d0bcd181d18f20d0ba20d181d0b0d0b9d182d1832e2e2e43791f28');
CREATE TABLE run_findings (
  run_id INTEGER PRIMARY KEY REFERENCES runs (id) ON DELETE CASCADE,
  cards INTEGER NOT NULL,
  compared_run INTEGER REFERENCES runs (id) ON DELETE SET NULL,
  compared_started_at INTEGER,
  new_producers INTEGER,
  gone_producers INTEGER,
  changed_producers INTEGER
);
INSERT INTO run_findings VALUES(1,3,NULL,NULL,NULL,NULL,NULL);
INSERT INTO run_findings VALUES(2,3,1,1700000000000,1,1,1);
INSERT INTO run_findings VALUES(3,0,NULL,NULL,NULL,NULL,NULL);
CREATE TABLE run_coverage (
  run_id INTEGER NOT NULL REFERENCES run_findings (run_id) ON DELETE CASCADE,
  field INTEGER NOT NULL,
  filled INTEGER NOT NULL,
  PRIMARY KEY (run_id, field)
) WITHOUT ROWID;
INSERT INTO run_coverage VALUES(1,0,3);
INSERT INTO run_coverage VALUES(1,1,3);
INSERT INTO run_coverage VALUES(1,2,3);
INSERT INTO run_coverage VALUES(1,3,3);
INSERT INTO run_coverage VALUES(1,4,3);
INSERT INTO run_coverage VALUES(1,5,3);
INSERT INTO run_coverage VALUES(1,6,3);
INSERT INTO run_coverage VALUES(1,7,3);
INSERT INTO run_coverage VALUES(1,8,3);
INSERT INTO run_coverage VALUES(1,9,3);
INSERT INTO run_coverage VALUES(1,10,3);
INSERT INTO run_coverage VALUES(1,11,3);
INSERT INTO run_coverage VALUES(1,12,3);
INSERT INTO run_coverage VALUES(1,13,3);
INSERT INTO run_coverage VALUES(1,14,3);
INSERT INTO run_coverage VALUES(2,0,3);
INSERT INTO run_coverage VALUES(2,1,3);
INSERT INTO run_coverage VALUES(2,2,3);
INSERT INTO run_coverage VALUES(2,3,3);
INSERT INTO run_coverage VALUES(2,4,3);
INSERT INTO run_coverage VALUES(2,5,3);
INSERT INTO run_coverage VALUES(2,6,3);
INSERT INTO run_coverage VALUES(2,7,3);
INSERT INTO run_coverage VALUES(2,8,3);
INSERT INTO run_coverage VALUES(2,9,3);
INSERT INTO run_coverage VALUES(2,10,3);
INSERT INTO run_coverage VALUES(2,11,3);
INSERT INTO run_coverage VALUES(2,12,3);
INSERT INTO run_coverage VALUES(2,13,3);
INSERT INTO run_coverage VALUES(2,14,3);
INSERT INTO run_coverage VALUES(3,0,0);
INSERT INTO run_coverage VALUES(3,1,0);
INSERT INTO run_coverage VALUES(3,2,0);
INSERT INTO run_coverage VALUES(3,3,0);
INSERT INTO run_coverage VALUES(3,4,0);
INSERT INTO run_coverage VALUES(3,5,0);
INSERT INTO run_coverage VALUES(3,6,0);
INSERT INTO run_coverage VALUES(3,7,0);
INSERT INTO run_coverage VALUES(3,8,0);
INSERT INTO run_coverage VALUES(3,9,0);
INSERT INTO run_coverage VALUES(3,10,0);
INSERT INTO run_coverage VALUES(3,11,0);
INSERT INTO run_coverage VALUES(3,12,0);
INSERT INTO run_coverage VALUES(3,13,0);
INSERT INTO run_coverage VALUES(3,14,0);
DELETE FROM sqlite_sequence;
INSERT INTO sqlite_sequence VALUES('runs',5);
CREATE INDEX runs_by_end ON runs (ended_at);
CREATE INDEX versions_by_card ON versions (card_id);
COMMIT;
