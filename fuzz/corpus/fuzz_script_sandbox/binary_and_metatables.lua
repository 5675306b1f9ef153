local ok = pcall(setmetatable, {}, {__gc = print})
getmetatable('').__index = {}
print(string.format('%s %d %%p', {}, 3), tostring(print), math.random(1, 6))
for k, v in pairs({b = 1, a = 2, [3] = 4, [{}] = 5}) do print(k, v) end
table.sort({3, 1, 2}, function(x, y) return x > y end)
