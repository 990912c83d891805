-- wrk script: the rank request as the app sends it, for ids drawn at random
-- from the file named by QUINDLE_BENCH_IDS (one id a line).
local ids = {}

function init(args)
  for line in io.lines(os.getenv("QUINDLE_BENCH_IDS")) do
    ids[#ids + 1] = line
  end
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
end

function request()
  return wrk.format("GET", "/quindle/player_rank.php?&playerid=" .. ids[math.random(#ids)])
end
