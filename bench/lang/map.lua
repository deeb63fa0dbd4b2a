local l, i = {}, 0
while i < 100000 do
  l[#l + 1] = i
  i = i + 1
end
local k = 3
local function map (t, f)
  local r = {}
  for j = 1, #t do r[j] = f(t[j]) end
  return r
end
local m = map(l, function (x) return x * k end)
print(#m)
