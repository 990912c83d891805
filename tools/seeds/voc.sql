-- Seed of the player database voc.sqlite, copied to the documents folder on first launch.
-- Row 1 is the local player, before registering with the ranking server.
CREATE TABLE playerinfo (
  id INTEGER PRIMARY KEY,
  name TEXT,
  age TEXT,
  gender TEXT,
  connected TEXT,
  player_id TEXT,
  withphoto TEXT
);
INSERT INTO playerinfo (id, name, age, gender, connected, player_id, withphoto)
VALUES (1, 'Player', '', 'M', 'FALSE', '', 'FALSE');
