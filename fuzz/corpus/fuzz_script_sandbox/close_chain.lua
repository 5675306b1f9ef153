local chain = {}
for i = 1, 300 do
  chain[i] = coroutine.create(function()
    local guard <close> = setmetatable({}, {__close = function()
      if chain[i + 1] then local ok, err = coroutine.close(chain[i + 1]) if not ok then error(err, 0) end end
    end})
    coroutine.yield()
  end)
  coroutine.resume(chain[i])
end
error(select(2, coroutine.close(chain[1])), 0)
