local l, i = {}, 0
while i < 1000000 do
  l[#l + 1] = i
  i = i + 1
end
print(#l)
