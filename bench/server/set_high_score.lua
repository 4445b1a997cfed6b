-- wrk script: SetHighScore calls with the bearer tokens of many accounts.
--   wrk -t4 -c256 -d15s -s set_high_score.lua https://127.0.0.1:PORT -- TOKENS_FILE
-- TOKENS_FILE holds one token per line. Each wrk thread takes its own share of the accounts and
-- sends ever higher scores, so nearly every call raises an account's best (a write).
local next_id = 0
function setup(thread)
  thread:set("id", next_id)
  next_id = next_id + 1
  thread:set("threads", next_id)
end

local tokens = {}
local turn = 0
local score = 1000

function init(args)
  local all = {}
  for line in io.lines(args[1]) do
    if #line > 0 then all[#all + 1] = line end
  end
  -- Threads are set up one after another; the count each saw is only a lower bound, so share by
  -- the id modulo a fixed number of shares no smaller than the thread count.
  local shares = 16
  for i = 1, #all do
    if (i - 1) % shares == id % shares then tokens[#tokens + 1] = all[i] end
  end
  if #tokens == 0 then tokens = all end
end

function request()
  turn = turn + 1
  score = score + 1
  local token = tokens[(turn % #tokens) + 1]
  return wrk.format("GET", "/api/UserProfile/SetHighScore/" .. score, { ["Authorization"] = "Bearer " .. token })
end
