-- wrk script: the app's requests for ids drawn at random from the file named
-- by QUINDLE_BENCH_IDS (one id a line). QUINDLE_BENCH_REQUEST chooses which:
-- "rank" (the default), or "score": a score write (flag=3) with a new score
-- each time, so every write moves a player in the ranking.
local ids = {}
local score = os.getenv("QUINDLE_BENCH_REQUEST") == "score"

function init(args)
  for line in io.lines(os.getenv("QUINDLE_BENCH_IDS")) do
    ids[#ids + 1] = line
  end
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
end

function request()
  local id = ids[math.random(#ids)]
  if score then
    return wrk.format("GET", "/quindle/player_insert.php?flag=3&total_score=" .. math.random(0, 1000) * 100 ..
      "&level_reached=1&id=" .. id)
  end
  return wrk.format("GET", "/quindle/player_rank.php?&playerid=" .. id)
end
